#pragma once

// The undoable steps of the main window's commands, one class a step. A command does its work
// first and then pushes its step, which already holds everything it needs to take the work
// back and to do it again: the first redo() after the push (QUndoStack::push calls it) does
// nothing, every later one does the work again. Each step changes the table through the model,
// so the grid learns of one row changed as that row alone and of a new order or a new table
// by one reset, and it leaves the table's current cell where the command found it (undo) or
// left it (redo). None of them touches the data file's name or the window's title.

#include "catalogue/table.h"

#include <QUndoCommand>

#include <string>
#include <vector>

class TCatalogueModel;

// A table cell, (column, row) as catalogue::Table counts them.
struct TTableCell
{
    int col = 0;
    int row = 0;
};

// The current cell of the table.
TTableCell CurrentCell(const catalogue::Table& table);

class TTableStep : public QUndoCommand
{
public:
    void undo() final;
    void redo() final;

    // Whether the step holds a whole table besides the current one (a search's step), which
    // ReleaseTable gives back; the history keeps at most one such step within reach.
    virtual bool HoldsTable() const { return false; }
    // Frees the table the step holds; the step can then be neither undone nor redone.
    virtual void ReleaseTable() {}

protected:
    // `before` is the current cell before the command did its work; the table as it is now
    // is the table after it, current cell included. `text` names the step in the menu
    // ("удаление строчки").
    TTableStep(TCatalogueModel& model, catalogue::Table& table, const QString& text,
               TTableCell before);

    virtual void Undo() = 0;
    virtual void Redo() = 0;
    void SelectBefore();
    void SelectAfter();

    TCatalogueModel& model_;
    catalogue::Table& table_;
    const TTableCell before_;
    const TTableCell after_;

private:
    bool done_ = true;
};

// Add: the row appended at the end.
class TAddStep final : public TTableStep
{
public:
    TAddStep(TCatalogueModel& model, catalogue::Table& table, TTableCell before);

private:
    void Undo() override;
    void Redo() override;

    const int row_;
    const catalogue::RowTexts texts_;
};

// Change value: the current cell's text, `former` before the change.
class TChangeStep final : public TTableStep
{
public:
    TChangeStep(TCatalogueModel& model, catalogue::Table& table, std::string former);

private:
    void Undo() override;
    void Redo() override;

    const std::string former_;
    const std::string changed_;
};

// Delete row: the row that was current, `removed` its texts.
class TDeleteStep final : public TTableStep
{
public:
    TDeleteStep(TCatalogueModel& model, catalogue::Table& table, TTableCell before,
                catalogue::RowTexts removed);

private:
    void Undo() override;
    void Redo() override;

    const catalogue::RowTexts removed_;
};

// A sort, also one that a bad number stopped part-way: the order it gave the data rows, as
// catalogue::Sort reports it (4 bytes a row, never a copy of a row); undone by the inverse
// order. `text` names the sort ("сортировку по цене").
class TSortStep final : public TTableStep
{
public:
    TSortStep(TCatalogueModel& model, catalogue::Table& table, const QString& text,
              std::vector<int> order);

private:
    void Undo() override;
    void Redo() override;

    const std::vector<int> order_;
};

// The table replaced by a search: the step holds the other table, moved in, never copied; the
// current table and the held one change places in undo and redo, current cells and all.
class TSearchStep final : public TTableStep
{
public:
    TSearchStep(TCatalogueModel& model, catalogue::Table& table, catalogue::Table&& replaced);

    bool HoldsTable() const override { return !released_; }
    void ReleaseTable() override;

private:
    void Undo() override;
    void Redo() override;
    void ChangePlaces();

    catalogue::Table other_;
    bool released_ = false;
};

// Whether an order as catalogue::Sort reports it moves any row.
bool MovesRows(const std::vector<int>& order);
