#include "document/TableHistory.h"

#include "document/TableCommands.h"

#include <algorithm>

TTableHistory::TTableHistory(QObject* parent) : QObject(parent)
{
    stack_.setUndoLimit(StepLimit);
    connect(&stack_, &QUndoStack::indexChanged, this, &TTableHistory::StateChanged);
    connect(&stack_, &QUndoStack::cleanChanged, this, &TTableHistory::StateChanged);
}

TTableHistory::~TTableHistory()
{
    // The stack empties itself as it goes, and would report that.
    disconnect(&stack_, nullptr, this, nullptr);
}

void TTableHistory::Push(std::unique_ptr<TTableStep> step)
{
    step->redo();
    step->MarkDone();
    const bool holdsTable = step->HoldsTable();
    const int index = stack_.index();
    // The undone steps go, the new one comes, and beyond the limit the oldest go.
    stack_.push(step.release());
    const int dropped = index + 1 - stack_.index();
    floor_ = std::max(0, floor_ - dropped);
    if (holdsTable) {
        for (int i = stack_.index() - 2; i >= floor_; --i) {
            if (StepAt(i)->HoldsTable()) {
                RaiseFloor(i + 1);
                break;
            }
        }
    }
    emit StateChanged();
}

void TTableHistory::TrimToBudget(std::size_t bytes)
{
    std::size_t held = 0;
    // The redoable steps hold their share too, though only the undoable ones can go. The one
    // former table the history keeps (Push) comes on top of the budget: it is as large as a
    // whole list, larger than the shown table after a search, and a budget it exceeded would
    // free it at the next change, taking every step before it along.
    for (int i = stack_.count() - 1; i >= floor_; --i) {
        const TTableStep* step = StepAt(i);
        if (!step->HoldsTable()) {
            held += step->PayloadBytes();
        }
        if (held > bytes) {
            const int floor = std::min(i + 1, stack_.index() - 1);
            if (floor > floor_) {
                RaiseFloor(floor);
                emit StateChanged();
            }
            return;
        }
    }
}

std::size_t TTableHistory::FreeOldest(std::size_t bytes)
{
    std::size_t freed = 0;
    int floor = floor_;
    for (; floor < stack_.index() - 1 && freed < bytes; ++floor) {
        freed += StepAt(floor)->PayloadBytes();
    }
    if (floor > floor_) {
        RaiseFloor(floor);
        emit StateChanged();
    }
    return freed;
}

TTableStep* TTableHistory::StepAt(int index) const
{
    // Every step the history holds is one of ours.
    return static_cast<TTableStep*>(const_cast<QUndoCommand*>(stack_.command(index)));
}

void TTableHistory::RaiseFloor(int floor)
{
    for (int i = floor_; i < floor; ++i) {
        StepAt(i)->ReleasePayload();
    }
    floor_ = floor;
}

bool TTableHistory::CanUndo() const
{
    return stack_.index() > floor_;
}

bool TTableHistory::CanRedo() const
{
    return stack_.canRedo();
}

QString TTableHistory::UndoText() const
{
    return CanUndo() ? stack_.undoText() : QString();
}

QString TTableHistory::RedoText() const
{
    return stack_.redoText();
}

void TTableHistory::Undo()
{
    if (CanUndo()) {
        stack_.undo();
        emit Stepped();
    }
}

void TTableHistory::Redo()
{
    if (CanRedo()) {
        stack_.redo();
        emit Stepped();
    }
}

bool TTableHistory::Changed() const
{
    return !stack_.isClean();
}

void TTableHistory::MarkSaved()
{
    stack_.setClean();
}

void TTableHistory::Restart(bool changed)
{
    stack_.clear();
    floor_ = 0;
    // clear() of a stack already empty leaves its clean state as it was, which after a load
    // that failed part-way is "never clean".
    if (changed) {
        stack_.resetClean();
    } else {
        stack_.setClean();
    }
    emit StateChanged();
}
