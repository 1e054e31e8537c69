/*
 * Takes the main window's table commands back and does them again. The base class skips the redo
 * that comes with the push and keeps the current cells from before and after the command, while
 * each subclass keeps just the data its own reversal needs. Steps refer to rows by number, which
 * holds because the undo stack runs them strictly in order, so each finds the table as its command
 * left it or found it.
 */
#include "ui/TableCommands.h"

#include "ui/CatalogueModel.h"

#include <cstddef>
#include <utility>

TTableCell CurrentCell(const catalogue::Table& table)
{
    return {table.Col(), table.Row()};
}

// Entries count data rows from 1, so {1, 2, 3} moves nothing, while {2, 1, 3} differs at the first
// entry. An empty order moves nothing either.
bool MovesRows(const std::vector<int>& order)
{
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (order[i] != static_cast<int>(i) + 1) {
            return true;
        }
    }
    return false;
}

// The cell after the command is read from the table here, so a step must be constructed once the
// work is done and before anything else moves the current cell.
TTableStep::TTableStep(TCatalogueModel& model, catalogue::Table& table, const QString& text,
                       TTableCell before)
    : model_(model), table_(table), before_(before), after_(CurrentCell(table))
{
    setText(text);
}

void TTableStep::undo()
{
    Undo();
}

void TTableStep::redo()
{
    // The command has done the work just before it pushed this step.
    if (std::exchange(done_, false)) {
        return;
    }
    Redo();
}

void TTableStep::SelectBefore()
{
    table_.SetCurrent(before_.col, before_.row);
}

void TTableStep::SelectAfter()
{
    table_.SetCurrent(after_.col, after_.row);
}

// The appended row is the last, so 5 rows give row 4. `row_` is declared before `texts_` and is
// therefore set by the time RowAt uses it.
TAddStep::TAddStep(TCatalogueModel& model, catalogue::Table& table, TTableCell before)
    : TTableStep(model, table, QStringLiteral("добавление записи"), before),
      row_(table.RowCount() - 1), texts_(table.RowAt(row_))
{}

void TAddStep::Undo()
{
    const auto removal = TCatalogueModel::RowChange::Removal(model_, row_);
    // Rows count from 0, so a count equal to the row's own number drops exactly that last row.
    table_.SetRowCount(row_);
    SelectBefore();
}

void TAddStep::Redo()
{
    const auto insertion = TCatalogueModel::RowChange::Insertion(model_, row_);
    table_.Append(texts_);
    SelectAfter();
}

TChangeStep::TChangeStep(TCatalogueModel& model, catalogue::Table& table, std::string former)
    : TTableStep(model, table, QStringLiteral("изменение значения"), CurrentCell(table)),
      former_(std::move(former)), changed_(table.Cells(table.Col(), table.Row()))
{}

void TChangeStep::Undo()
{
    table_.SetCells(before_.col, before_.row, former_);
    model_.CellChanged(before_.col, before_.row);
    SelectBefore();
}

void TChangeStep::Redo()
{
    table_.SetCells(before_.col, before_.row, changed_);
    model_.CellChanged(before_.col, before_.row);
    SelectAfter();
}

TDeleteStep::TDeleteStep(TCatalogueModel& model, catalogue::Table& table, TTableCell before,
                         catalogue::RowTexts removed)
    : TTableStep(model, table, QStringLiteral("удаление строчки"), before),
      removed_(std::move(removed))
{}

void TDeleteStep::Undo()
{
    const auto insertion = TCatalogueModel::RowChange::Insertion(model_, before_.row);
    table_.InsertRow(before_.row, removed_);
    SelectBefore();
}

void TDeleteStep::Redo()
{
    const auto removal = TCatalogueModel::RowChange::Removal(model_, before_.row);
    // DeleteRow takes no row number and removes the current row, so the row to delete must be made
    // current first.
    SelectBefore();
    table_.DeleteRow();
    SelectAfter();
}

TSortStep::TSortStep(TCatalogueModel& model, catalogue::Table& table, const QString& text,
                     std::vector<int> order)
    : TTableStep(model, table, text, CurrentCell(table)), order_(std::move(order))
{}

void TSortStep::Undo()
{
    // The order must hold each number from 1 to its size once, or the index below would leave the
    // vector. For {3, 1, 2} the entries set inverse[2] = 1, inverse[0] = 2 and inverse[1] = 3,
    // giving {2, 3, 1}.
    std::vector<int> inverse(order_.size());
    for (std::size_t i = 0; i < order_.size(); ++i) {
        inverse[static_cast<std::size_t>(order_[i]) - 1] = static_cast<int>(i) + 1;
    }
    TCatalogueModel::Reset change(model_);
    table_.PermuteDataRows(inverse);
    SelectBefore();
}

void TSortStep::Redo()
{
    TCatalogueModel::Reset change(model_);
    table_.PermuteDataRows(order_);
    SelectAfter();
}

// The cell before the search comes from the replaced table, as `table` already holds the result.
// The base class reads it before `other_` takes the contents over.
TSearchStep::TSearchStep(TCatalogueModel& model, catalogue::Table& table,
                         catalogue::Table&& replaced)
    : TTableStep(model, table, QStringLiteral("поиск"), CurrentCell(replaced)),
      other_(std::move(replaced))
{}

void TSearchStep::ReleaseTable()
{
    other_ = catalogue::Table();
    released_ = true;
}

void TSearchStep::Undo()
{
    ChangePlaces();
}

void TSearchStep::Redo()
{
    ChangePlaces();
}

// A swap is its own inverse, so undo and redo share it. It exchanges the contents, not the
// objects, so references to the main table stay valid.
void TSearchStep::ChangePlaces()
{
    // Released only below the history's floor, which undo never reaches.
    Q_ASSERT(!released_);
    TCatalogueModel::Reset change(model_);
    std::swap(table_, other_);
}
