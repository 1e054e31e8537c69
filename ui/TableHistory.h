#pragma once

// The main window's history of undoable steps (TableCommands.h) and whether the table differs
// from what was last loaded or saved.

#include <QObject>
#include <QString>
#include <QUndoStack>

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

    // Adds a step whose work is done already; the steps that were undone go. When the step
    // holds a former table (a search's) and an older step within reach holds one too, the
    // older table is freed, and that step and every step before it drop out of reach, so
    // that the history never holds more than one table besides the current one.
    void Push(std::unique_ptr<TTableStep> step);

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
    QUndoStack stack_;
    // The steps below this index are out of reach. QUndoStack can drop its oldest steps only
    // by its undo limit, so the history keeps this floor beside it: a step below it can
    // neither be undone nor (since only the steps above the stack's index can be redone)
    // redone, and the table it may have held is freed. The floor moves down with the stack
    // when the limit drops steps from the bottom.
    int floor_ = 0;
};
