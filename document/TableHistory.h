#pragma once

// The document's history of undoable steps (TableCommands.h) and whether the table differs
// from what was last loaded or saved. It is bounded three ways: a hundred steps, one former
// table (a search's) besides the current one, and a budget of bytes (TrimToBudget).

#include <QObject>
#include <QString>
#include <QUndoStack>

#include <cstddef>
#include <memory>

class TTableStep;

class TTableHistory : public QObject
{
    Q_OBJECT

public:
    // The most steps the history holds; beyond them the oldest goes first.
    static constexpr int StepLimit = 100;

    explicit TTableHistory(QObject* parent = nullptr);
    // Says nothing while it goes: its owner may be half destroyed by then.
    ~TTableHistory() override;
    TTableHistory(const TTableHistory&) = delete;
    TTableHistory& operator=(const TTableHistory&) = delete;

    // Does the step's work (its first redo) and then keeps it; the steps that were undone go.
    // When the work throws, the step is not kept and the history is as before. When the step
    // holds a former table (a search's) and an older step within reach holds one too, the
    // older table is freed, and that step and every step before it drop out of reach, so
    // that the history never holds more than one table besides the current one.
    void Push(std::unique_ptr<TTableStep> step);

    // Keeps what the steps hold within `bytes`: counting from the newest step down, the
    // steps beyond the budget drop out of reach (below the floor) with what they hold freed.
    // The last step done stays within reach whatever it holds, so the command just done can
    // always be taken back, and so does the one former table (a search's) with the steps after
    // it: it counts on top of `bytes`, whatever the sizes.
    void TrimToBudget(std::size_t bytes);
    // Gives way to a command that needs memory: the oldest steps within reach drop out of
    // reach, what they hold freed, until at least `bytes` are freed or only the last step done
    // is left (which stays, as in TrimToBudget). Returns the bytes freed.
    std::size_t FreeOldest(std::size_t bytes);

    bool CanUndo() const;
    bool CanRedo() const;
    // The names of the step that Undo and Redo would take ("удаление строчки"), empty when
    // there is none.
    QString UndoText() const;
    QString RedoText() const;
    // Takes back the last step done, or does again the last one undone; nothing when there
    // is none. Throws what the step throws (memory running out), the history then as before.
    void Undo();
    void Redo();

    // Whether the table differs from what was last loaded or saved: false when the history
    // is back at that point.
    bool Changed() const;
    // The table is now what was loaded or saved.
    void MarkSaved();
    // A new history for a table that belongs to another file: no step, and the table as
    // loaded (`changed` false) or differing from its file (a load that failed part-way).
    void Restart(bool changed);

signals:
    // Something of the above changed: a step pushed, undone or redone, the table saved, the
    // history restarted.
    void StateChanged();
    // A step was undone or redone: the table's current cell is where the step left it.
    void Stepped();

private:
    // The step at `index` as the history made it.
    TTableStep* StepAt(int index) const;
    // Puts the steps below `floor` out of reach, freeing what they hold.
    void RaiseFloor(int floor);

    QUndoStack stack_;
    // The steps below this index are out of reach. QUndoStack can drop its oldest steps only
    // by its undo limit, so the history keeps this floor beside it: a step below it can
    // neither be undone nor (since only the steps above the stack's index can be redone)
    // redone, and what it held is freed. The floor moves down with the stack when the limit
    // drops steps from the bottom.
    int floor_ = 0;
};
