#pragma once

// The undoable steps of the document's commands, one class a step, each written once: the
// step is made with what the command was given, its first redo() does the command's work,
// every later one does it again, and undo() takes it back. The history (TableHistory.h) runs
// that first redo() before it keeps the step, so a step whose work failed is never kept. Each
// step changes the table through the model, so the grid learns of one row changed as that row
// alone and of a new order or a new table by one reset, and it leaves the table's current cell
// where the command found it (undo) or left it (redo). None of them touches the data file's
// name.

#include "catalogue/recovery/journal_step.h"
#include "catalogue/table.h"
#include "catalogue/table_read.h"

#include <QUndoCommand>

#include <cstddef>
#include <optional>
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

    // Whether the step holds a whole table besides the current one (a search's); the history
    // keeps at most one such step within reach.
    virtual bool HoldsTable() const { return false; }
    // About how many bytes the step holds to undo or redo its work.
    virtual std::size_t PayloadBytes() const = 0;
    // Frees what the step holds; the step can then be neither undone nor redone. Only for
    // a step below the history's floor, which neither reaches.
    void ReleasePayload();
    bool Released() const { return released_; }
    // The work has just been done by a call of redo(): the next call, QUndoStack::push's, is
    // not a second doing of it.
    void MarkDone() { done_ = true; }
    // What the recovery journal keeps of the work just done (`undone` false) or just taken
    // back: the change it made to the table before it; std::nullopt for a step that replaces
    // the whole table (a search), which the journal takes as a new base.
    virtual std::optional<catalogue::recovery::JournalStep> Journal(bool undone) const = 0;

protected:
    // `text` names the step in the menu ("удаление строчки"); the table's current cell now is
    // the cell before the work.
    TTableStep(TCatalogueModel& model, catalogue::Table& table, const QString& text);

    virtual void Undo() = 0;
    virtual void Redo() = 0;
    virtual void FreePayload() = 0;
    void SelectBefore();
    // After the first redo: notes where the work left the current cell; after a later one,
    // puts it there again.
    void SelectAfter();

    TCatalogueModel& model_;
    catalogue::Table& table_;
    const TTableCell before_;

private:
    TTableCell after_;
    bool afterKnown_ = false;
    bool released_ = false;
    bool done_ = false;
};

// Add: `texts` appended as the last row.
class TAddStep final : public TTableStep
{
public:
    TAddStep(TCatalogueModel& model, catalogue::Table& table, catalogue::RowTexts texts);
    std::size_t PayloadBytes() const override;
    std::optional<catalogue::recovery::JournalStep> Journal(bool undone) const override;

private:
    void Undo() override;
    void Redo() override;
    void FreePayload() override;

    const int row_;
    catalogue::RowTexts texts_;
};

// Change value: the current cell's text becomes `changed`.
class TChangeStep final : public TTableStep
{
public:
    TChangeStep(TCatalogueModel& model, catalogue::Table& table, std::string changed);
    std::size_t PayloadBytes() const override;
    std::optional<catalogue::recovery::JournalStep> Journal(bool undone) const override;

private:
    void Undo() override;
    void Redo() override;
    void FreePayload() override;

    std::string former_;
    std::string changed_;
};

// Delete row: the current row goes, or every data row first..last of a range, as one step
// ("удаление строчки", "удаление строчек"). Afterwards the current cell is the row after them
// (or the new last row), in the column it was.
class TDeleteStep final : public TTableStep
{
public:
    TDeleteStep(TCatalogueModel& model, catalogue::Table& table);
    TDeleteStep(TCatalogueModel& model, catalogue::Table& table, int first, int last);
    std::size_t PayloadBytes() const override;
    std::optional<catalogue::recovery::JournalStep> Journal(bool undone) const override;

private:
    void Undo() override;
    void Redo() override;
    void FreePayload() override;
    std::vector<int> Positions() const;

    const int first_;
    const int count_;
    // The rows taken out, while they are out of the table.
    std::vector<catalogue::RowTexts> removed_;
};

// Rows added after the last row as one step (a paste, an import): the data rows of `rows`,
// kept as the table keeps them (a record a row), never as texts. They move into the table and
// out of it again when undone; only then does the step hold them. Afterwards the first of them
// is the current row, in the column that was current. `text` names the step ("вставку
// строчек", "импорт").
class TAppendRowsStep final : public TTableStep
{
public:
    // The most rows the recovery journal keeps as a step: beyond them the journal holds no
    // copy of the rows' texts, and the copy takes the table as its new base instead, read by
    // its worker from the table's records.
    static constexpr int MostJournalledRows = 10000;

    TAppendRowsStep(TCatalogueModel& model, catalogue::Table& table, const QString& text,
                    catalogue::Table rows);
    std::size_t PayloadBytes() const override;
    std::optional<catalogue::recovery::JournalStep> Journal(bool undone) const override;

private:
    void Undo() override;
    void Redo() override;
    void FreePayload() override;

    const int first_;
    const int count_;
    // The rows while they are not in the table; the header row alone while they are.
    catalogue::Table rows_;
};

// A sort by `column`, also one that a bad number stopped part-way: the order its plan gives
// the data rows (catalogue::SortPlan, 4 bytes a row, never a copy of a row); undone by the
// inverse order.
class TSortStep final : public TTableStep
{
public:
    TSortStep(TCatalogueModel& model, catalogue::Table& table, int column, std::vector<int> order);
    std::size_t PayloadBytes() const override;
    std::optional<catalogue::recovery::JournalStep> Journal(bool undone) const override;

private:
    void Undo() override;
    void Redo() override;
    void FreePayload() override;

    int column_;
    std::vector<int> order_;
};

// A search that found rows: they replace the table's data rows (catalogue::ApplyRead), under
// the current header row and in the current column. The step holds the other table, moved in,
// never copied; the current table and the held one change places in undo and redo, current
// cells and all.
class TSearchStep final : public TTableStep
{
public:
    TSearchStep(TCatalogueModel& model, catalogue::Table& table, catalogue::TableRead&& found);

    bool HoldsTable() const override { return !Released(); }
    std::size_t PayloadBytes() const override;
    std::optional<catalogue::recovery::JournalStep> Journal(bool undone) const override;

private:
    void Undo() override;
    void Redo() override;
    void FreePayload() override;
    void ChangePlaces();

    catalogue::Table other_;
};

// Whether an order as catalogue::SortPlan gives it moves any row.
bool MovesRows(const std::vector<int>& order);
