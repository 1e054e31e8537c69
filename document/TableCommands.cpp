/*
 * Turns each table command into one reversible edit and runs it through the model. The factory
 * functions at the end translate a command's arguments into a catalogue::TableEdit and wrap it in
 * a TTableStep. The step notes the current cell as it is constructed, so it has to be made before
 * the command moves that cell or changes the table. Apply consumes the pending edit and returns
 * its opposite, which is why a single member serves undo and redo in turn.
 */
#include "document/TableCommands.h"

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <optional>
#include <utility>
#include <variant>

namespace {

// How the Edit menu names a sort's step: "Отменить сортировку по цене".
QString SortStepText(int column)
{
    // Every column number not listed falls through to the quantity text, so a further sortable
    // column needs its own case.
    switch (column) {
    case catalogue::KindColumn:
        return QStringLiteral("сортировку по типу");
    case catalogue::ModelColumn:
        return QStringLiteral("сортировку по наименованию");
    case catalogue::MakerColumn:
        return QStringLiteral("сортировку по фирме-изготовителю");
    case catalogue::PriceColumn:
        return QStringLiteral("сортировку по цене");
    default:
        return QStringLiteral("сортировку по количеству");
    }
}

// A table with the header row of `table` alone and its current column, for a read to put the
// rows it found in.
catalogue::Table HeaderOnlyLike(const catalogue::Table& table)
{
    catalogue::Table empty;
    empty.SetRowCount(1);
    empty.SetRow(0, table.RowAt(0));
    empty.SetCurrent(table.Col(), 0);
    return empty;
}

} // namespace

TTableCell CurrentCell(const catalogue::Table& table)
{
    return {table.Col(), table.Row()};
}

bool MovesRows(const std::vector<int>& order)
{
    // Entries are table rows, counted from 1 because row 0 is the header: {1, 2, 3} gives false,
    // while {1, 3, 2} gives true at i = 1, where 3 is not 2. An empty order moves nothing.
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (order[i] != static_cast<int>(i) + 1) {
            return true;
        }
    }
    return false;
}

catalogue::Table TableAfterRead(const catalogue::Table& shown, catalogue::TableRead& read)
{
    // The read is applied to a table without data rows, so a row it raises cannot find its former
    // texts there; they are copied from `shown`, unless that has only its header.
    catalogue::Table next = HeaderOnlyLike(shown);
    catalogue::ApplyRead(read, next);
    if (read.change == catalogue::TableRead::Change::RaiseToOneDataRow && shown.RowCount() > 1) {
        next.SetRow(1, shown.RowAt(1));
    }
    return next;
}

catalogue::Table NewListLike(const catalogue::Table& shown)
{
    catalogue::Table next = HeaderOnlyLike(shown);
    next.StartNewList();
    return next;
}

// The model and the table are kept by reference and must outlive the step. Without `after`, after_
// is only a placeholder until the first redo() fills it.
TTableStep::TTableStep(TCatalogueModel& model, const catalogue::Table& table,
                       catalogue::TableEdit edit, const QString& text,
                       std::optional<TTableCell> after)
    : model_(model), table_(table), before_(CurrentCell(table)),
      after_(after.value_or(TTableCell{})), afterKnown_(after.has_value()), next_(std::move(edit))
{
    setText(text);
}

void TTableStep::undo()
{
    // Released only below the history's floor, which undo never reaches.
    Q_ASSERT(!released_);
    next_ = model_.Apply(std::move(next_), before_);
}

void TTableStep::redo()
{
    // Swallows exactly one call, the one QUndoStack::push makes; the exchange clears the flag, so
    // the next real redo does its work.
    if (std::exchange(done_, false)) {
        return;
    }
    Q_ASSERT(!released_);
    // The first time, the edit leaves the current cell where the command's work leaves it.
    next_ = model_.Apply(std::move(next_), afterKnown_ ? std::optional(after_) : std::nullopt);
    // Reached only if Apply did not throw. Later redos return to this recorded cell, wherever the
    // user has moved since.
    if (!std::exchange(afterKnown_, true)) {
        after_ = CurrentCell(table_);
    }
}

bool TTableStep::HoldsTable() const
{
    // A released step holds a default-made edit, whose alternative says nothing about the step, so
    // released_ is tested first.
    return !released_ && std::holds_alternative<catalogue::ReplaceRows>(next_);
}

std::size_t TTableStep::PayloadBytes() const
{
    // Measures the edit pending now, so the figure can change with each undo or redo.
    return catalogue::HeldBytes(next_);
}

void TTableStep::ReleasePayload()
{
    if (!std::exchange(released_, true)) {
        next_ = catalogue::TableEdit();
    }
}

std::unique_ptr<TTableStep> AddStep(TCatalogueModel& model, const catalogue::Table& table,
                                    catalogue::RowTexts texts)
{
    return std::make_unique<TTableStep>(model, table, catalogue::AppendRows{{std::move(texts)}},
                                        QStringLiteral("добавление записи"));
}

std::unique_ptr<TTableStep> ChangeStep(TCatalogueModel& model, const catalogue::Table& table,
                                       std::string changed)
{
    // The position is fixed here, so a redo changes the same cell even if another is current by
    // then.
    return std::make_unique<TTableStep>(
        model, table, catalogue::SetCellText{table.Col(), table.Row(), std::move(changed)},
        QStringLiteral("изменение значения"));
}

std::unique_ptr<TTableStep> DeleteStep(TCatalogueModel& model, const catalogue::Table& table)
{
    return DeleteRowsStep(model, table, table.Row(), table.Row());
}

std::unique_ptr<TTableStep> DeleteRowsStep(TCatalogueModel& model, const catalogue::Table& table,
                                           int first, int last)
{
    // Both ends are included, and `last` must not be below `first`, or the size would wrap around.
    std::vector<int> positions(static_cast<std::size_t>(last - first + 1));
    std::iota(positions.begin(), positions.end(), first);
    // Counts the header, and must be taken before `positions` is moved away. With 6 rows, deleting
    // 2..3 leaves 4 and selects min(2, 3) = 2; deleting 4..5 selects min(4, 3) = 3, the new last
    // row.
    const int rowsLeft = table.RowCount() - static_cast<int>(positions.size());
    return std::make_unique<TTableStep>(model, table, catalogue::DeleteRows{std::move(positions)},
                                        first == last ? QStringLiteral("удаление строчки")
                                                      : QStringLiteral("удаление строчек"),
                                        TTableCell{table.Col(), std::min(first, rowsLeft - 1)});
}

std::unique_ptr<TTableStep> AppendRowsStep(TCatalogueModel& model, const catalogue::Table& table,
                                           const catalogue::Table& rows, const QString& text)
{
    catalogue::AppendRows added;
    // Row 0 of `rows` is its header and is not added, hence one less; `rows` must have at least
    // that row.
    added.rows.reserve(static_cast<std::size_t>(rows.RowCount() - 1));
    for (int row = 1; row < rows.RowCount(); ++row) {
        added.rows.push_back(rows.RowAt(row));
    }
    // The row count before the append is the index of the first added row: a header and 3 data
    // rows put it at 4. This cell exists only if `rows` had a data row.
    return std::make_unique<TTableStep>(model, table, std::move(added), text,
                                        TTableCell{table.Col(), table.RowCount()});
}

std::unique_ptr<TTableStep> SortStep(TCatalogueModel& model, const catalogue::Table& table,
                                     int column, std::vector<int> order)
{
    return std::make_unique<TTableStep>(
        model, table, catalogue::ReorderRows{std::move(order), column, std::nullopt},
        SortStepText(column));
}

std::unique_ptr<TTableStep> SearchStep(TCatalogueModel& model, const catalogue::Table& table,
                                       catalogue::TableRead&& found)
{
    // The result is built beside the shown table, which stays untouched until the first redo()
    // puts it in.
    return std::make_unique<TTableStep>(model, table,
                                        catalogue::ReplaceRows{TableAfterRead(table, found)},
                                        QStringLiteral("поиск"));
}
