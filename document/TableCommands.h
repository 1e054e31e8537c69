#pragma once

// The undoable steps of the document's commands: each is one edit of the table (catalogue/
// table_edit.h) with the name the Edit menu gives it. The step is made with the command's edit;
// its first redo() does it, and from then on undo() does the edit that takes it back and redo()
// the edit again. The history (TableHistory.h) runs that first redo() before it keeps the step,
// so a step whose work failed is never kept. Each edit goes through the model
// (TCatalogueModel::Apply), so the grid and those who follow the table learn of exactly the rows
// it touches, and the step leaves the table's current cell where the command found it (undo) or
// left it (redo). None of them touches the data file's name.

#include "catalogue/table.h"
#include "catalogue/table_edit.h"
#include "catalogue/table_read.h"
#include "document/CatalogueModel.h"

#include <QUndoCommand>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The current cell of the table.
TTableCell CurrentCell(const catalogue::Table& table);

class TTableStep final : public QUndoCommand
{
public:
    // `edit` is the command's change of `table`, which `model` shows; `text` names the step in
    // the menu ("удаление строчки"). The table's current cell now is the cell before the work.
    // With `after`, the first redo() leaves the current cell there (a cell the table has after
    // the edit) rather than where the edit leaves it.
    TTableStep(TCatalogueModel& model, const catalogue::Table& table, catalogue::TableEdit edit,
               const QString& text, std::optional<TTableCell> after = std::nullopt);

    void undo() override;
    void redo() override;

    // Whether the step holds a whole table besides the current one (a search's); the history
    // keeps at most one such step within reach.
    bool HoldsTable() const;
    // About how many bytes the step holds to undo or redo its work.
    std::size_t PayloadBytes() const;
    // Frees what the step holds; the step can then be neither undone nor redone. Only for
    // a step below the history's floor, which neither reaches.
    void ReleasePayload();
    bool Released() const { return released_; }
    // The work has just been done by a call of redo(): the next call, QUndoStack::push's, is
    // not a second doing of it.
    void MarkDone() { done_ = true; }

private:
    TCatalogueModel& model_;
    const catalogue::Table& table_;
    const TTableCell before_;
    TTableCell after_;
    bool afterKnown_ = false;
    // The edit the next undo() or redo() does: the command's edit while the step is undone (or
    // not yet done), the edit that takes it back while it is done. Doing one gives the other.
    catalogue::TableEdit next_;
    bool released_ = false;
    bool done_ = false;
};

// The commands' steps.
// Add: `texts` appended as the last row.
std::unique_ptr<TTableStep> AddStep(TCatalogueModel& model, const catalogue::Table& table,
                                    catalogue::RowTexts texts);
// Change value: the current cell's text becomes `changed`.
std::unique_ptr<TTableStep> ChangeStep(TCatalogueModel& model, const catalogue::Table& table,
                                       std::string changed);
// Delete row: the current row goes; undone, it comes back with its texts.
std::unique_ptr<TTableStep> DeleteStep(TCatalogueModel& model, const catalogue::Table& table);
// Delete row of a range: data rows first..last go ("удаление строчки" for one, "удаление
// строчек" for more); afterwards the row after them (or the new last row) is current, in the
// column that was current.
std::unique_ptr<TTableStep> DeleteRowsStep(TCatalogueModel& model, const catalogue::Table& table,
                                           int first, int last);
// Rows added after the last row (a paste, an import): the data rows of `rows`, as the step
// named `text` ("вставку строчек", "импорт"); afterwards the first of them is current, in the
// column that was current.
std::unique_ptr<TTableStep> AppendRowsStep(TCatalogueModel& model, const catalogue::Table& table,
                                           const catalogue::Table& rows, const QString& text);
// A sort by `column`, also one that a bad number stopped part-way: the order its plan gives
// the data rows (catalogue::SortPlan, 4 bytes a row, never a copy of a row); undone by the
// inverse order.
std::unique_ptr<TTableStep> SortStep(TCatalogueModel& model, const catalogue::Table& table,
                                     int column, std::vector<int> order);
// A search that found rows: they replace the table's data rows (catalogue::ApplyRead), under
// the current header row and in the current column. The step holds the other table, moved in,
// never copied; the current table and the held one change places in undo and redo, current
// cells and all.
std::unique_ptr<TTableStep> SearchStep(TCatalogueModel& model, const catalogue::Table& table,
                                       catalogue::TableRead&& found);

// The table a read makes of `shown` (what catalogue::ApplyRead would leave of it), built beside
// it so that it goes in by one replace: the header row and current column of `shown` with the
// rows read; a read that raised one row into existence leaves it holding what row 1 of `shown`
// held. `read.rows` is left with the header row alone.
catalogue::Table TableAfterRead(const catalogue::Table& shown, catalogue::TableRead& read);

// The table Create makes of `shown` (Table::StartNewList), built beside it so that it goes in
// by one replace: the header row and current column of `shown` over one empty data row.
catalogue::Table NewListLike(const catalogue::Table& shown);

// Whether an order as catalogue::SortPlan gives it moves any row.
bool MovesRows(const std::vector<int>& order);
