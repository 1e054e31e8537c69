#include "document/TableCommands.h"

#include "catalogue/record.h"
#include "document/CatalogueModel.h"

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <utility>

namespace {

using catalogue::recovery::JournalStep;

// How the Edit menu names a sort's step: "Отменить сортировку по цене".
QString SortStepText(int column)
{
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

std::size_t RowBytes(const catalogue::RowTexts& texts)
{
    std::size_t bytes = sizeof(texts);
    for (const std::string& text : texts) {
        bytes += text.capacity();
    }
    return bytes;
}

// A table with the header row of `table` alone and its current column, for a search to put
// the rows it found in.
catalogue::Table HeaderOnlyLike(const catalogue::Table& table)
{
    catalogue::Table empty;
    empty.SetRowCount(1);
    empty.SetRow(0, table.RowAt(0));
    empty.SetCurrent(table.Col(), 0);
    return empty;
}

// The order that takes the data rows back where `order` found them.
std::vector<int> Inverse(const std::vector<int>& order)
{
    std::vector<int> inverse(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        inverse[static_cast<std::size_t>(order[i]) - 1] = static_cast<int>(i) + 1;
    }
    return inverse;
}

// The data rows of `table` from `first` on, as a table of their own (row 0 empty), each kept as
// `table` keeps it: a record copied as it stands, never made into texts and back.
catalogue::Table RowsFrom(const catalogue::Table& table, int first)
{
    catalogue::Table rows;
    rows.SetRowCount(1);
    rows.Reserve(table.RowCount() - first + 1);
    for (int row = first; row < table.RowCount(); ++row) {
        if (const auto record = table.StoredRecord(row)) {
            rows.SetRowCount(rows.RowCount() + 1);
            rows.SetRecord(rows.RowCount() - 1, *record);
        } else {
            rows.Append(table.RowAt(row));
        }
    }
    return rows;
}

} // namespace

TTableCell CurrentCell(const catalogue::Table& table)
{
    return {table.Col(), table.Row()};
}

bool MovesRows(const std::vector<int>& order)
{
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (order[i] != static_cast<int>(i) + 1) {
            return true;
        }
    }
    return false;
}

TTableStep::TTableStep(TCatalogueModel& model, catalogue::Table& table, const QString& text)
    : model_(model), table_(table), before_(CurrentCell(table))
{
    setText(text);
}

void TTableStep::undo()
{
    // Released only below the history's floor, which undo never reaches.
    Q_ASSERT(!released_);
    Undo();
}

void TTableStep::redo()
{
    if (std::exchange(done_, false)) {
        return;
    }
    Q_ASSERT(!released_);
    Redo();
}

void TTableStep::ReleasePayload()
{
    if (!std::exchange(released_, true)) {
        FreePayload();
    }
}

void TTableStep::SelectBefore()
{
    table_.SetCurrent(before_.col, before_.row);
}

void TTableStep::SelectAfter()
{
    if (std::exchange(afterKnown_, true)) {
        table_.SetCurrent(after_.col, after_.row);
    } else {
        after_ = CurrentCell(table_);
    }
}

TAddStep::TAddStep(TCatalogueModel& model, catalogue::Table& table, catalogue::RowTexts texts)
    : TTableStep(model, table, QStringLiteral("добавление записи")), row_(table.RowCount()),
      texts_(std::move(texts))
{}

std::size_t TAddStep::PayloadBytes() const
{
    return RowBytes(texts_);
}

std::optional<JournalStep> TAddStep::Journal(bool undone) const
{
    return undone ? JournalStep{catalogue::DeleteRows{{row_}}}
                  : JournalStep{catalogue::AppendRows{{texts_}}};
}

void TAddStep::Undo()
{
    const auto removal = TCatalogueModel::RowChange::Removal(model_, row_);
    table_.SetRowCount(row_);
    SelectBefore();
}

void TAddStep::Redo()
{
    const auto insertion = TCatalogueModel::RowChange::Insertion(model_, row_);
    table_.Append(texts_);
    SelectAfter();
}

void TAddStep::FreePayload()
{
    texts_ = {};
}

TChangeStep::TChangeStep(TCatalogueModel& model, catalogue::Table& table, std::string changed)
    : TTableStep(model, table, QStringLiteral("изменение значения")),
      former_(table.Cells(before_.col, before_.row)), changed_(std::move(changed))
{}

std::size_t TChangeStep::PayloadBytes() const
{
    return former_.capacity() + changed_.capacity();
}

std::optional<JournalStep> TChangeStep::Journal(bool undone) const
{
    return JournalStep{
        catalogue::SetCellText{before_.col, before_.row, undone ? former_ : changed_}};
}

void TChangeStep::Undo()
{
    {
        const TCatalogueModel::CellChange change(model_, before_.col, before_.row);
        table_.SetCells(before_.col, before_.row, former_);
    }
    SelectBefore();
}

void TChangeStep::Redo()
{
    {
        const TCatalogueModel::CellChange change(model_, before_.col, before_.row);
        table_.SetCells(before_.col, before_.row, changed_);
    }
    SelectAfter();
}

void TChangeStep::FreePayload()
{
    former_ = {};
    changed_ = {};
}

TDeleteStep::TDeleteStep(TCatalogueModel& model, catalogue::Table& table)
    : TDeleteStep(model, table, table.Row(), table.Row())
{}

TDeleteStep::TDeleteStep(TCatalogueModel& model, catalogue::Table& table, int first, int last)
    : TTableStep(model, table,
                 first == last ? QStringLiteral("удаление строчки")
                               : QStringLiteral("удаление строчек")),
      first_(first), count_(last - first + 1)
{}

std::vector<int> TDeleteStep::Positions() const
{
    std::vector<int> positions(static_cast<std::size_t>(count_));
    std::iota(positions.begin(), positions.end(), first_);
    return positions;
}

std::size_t TDeleteStep::PayloadBytes() const
{
    std::size_t bytes = removed_.capacity() * sizeof(catalogue::RowTexts);
    for (const catalogue::RowTexts& row : removed_) {
        bytes += RowBytes(row) - sizeof(row);
    }
    return bytes;
}

std::optional<JournalStep> TDeleteStep::Journal(bool undone) const
{
    if (!undone) {
        return JournalStep{catalogue::DeleteRows{Positions()}};
    }
    // Taken back, the rows are in the table again: the journal reads them there.
    std::vector<catalogue::RowTexts> rows;
    rows.reserve(static_cast<std::size_t>(count_));
    for (int row = first_; row < first_ + count_; ++row) {
        rows.push_back(table_.RowAt(row));
    }
    return JournalStep{catalogue::InsertRows{Positions(), std::move(rows)}};
}

void TDeleteStep::Undo()
{
    const auto insertion = TCatalogueModel::RowChange::Insertion(model_, first_, count_);
    table_.InsertRows(Positions(), std::move(removed_));
    removed_ = {};
    SelectBefore();
}

void TDeleteStep::Redo()
{
    const auto removal = TCatalogueModel::RowChange::Removal(model_, first_, count_);
    removed_ = table_.RemoveRows(Positions());
    table_.SetCurrent(before_.col, std::min(first_, table_.RowCount() - 1));
    SelectAfter();
}

void TDeleteStep::FreePayload()
{
    removed_ = {};
}

TAppendRowsStep::TAppendRowsStep(TCatalogueModel& model, catalogue::Table& table,
                                 const QString& text, catalogue::Table rows)
    : TTableStep(model, table, text), first_(table.RowCount()), count_(rows.RowCount() - 1),
      rows_(std::move(rows))
{}

std::size_t TAppendRowsStep::PayloadBytes() const
{
    return catalogue::TableBytes(rows_);
}

std::optional<JournalStep> TAppendRowsStep::Journal(bool undone) const
{
    if (undone) {
        std::vector<int> positions(static_cast<std::size_t>(count_));
        std::iota(positions.begin(), positions.end(), first_);
        return JournalStep{catalogue::DeleteRows{std::move(positions)}};
    }
    if (count_ > MostJournalledRows) {
        return std::nullopt;
    }
    std::vector<catalogue::RowTexts> rows;
    rows.reserve(static_cast<std::size_t>(count_));
    for (int row = first_; row < first_ + count_; ++row) {
        rows.push_back(table_.RowAt(row));
    }
    return JournalStep{catalogue::AppendRows{std::move(rows)}};
}

void TAppendRowsStep::Undo()
{
    // The rows go back into the step for the next redo, made before anything changes.
    catalogue::Table rows = RowsFrom(table_, first_);
    const auto removal = TCatalogueModel::RowChange::Removal(model_, first_, count_);
    table_.SetRowCount(first_);
    rows_ = std::move(rows);
    SelectBefore();
}

void TAppendRowsStep::Redo()
{
    const auto insertion = TCatalogueModel::RowChange::Insertion(model_, first_, count_);
    // Moved, not copied: while they are in the table the step holds nothing of them.
    table_.AppendDataRows(std::move(rows_));
    table_.SetCurrent(before_.col, first_);
    SelectAfter();
}

void TAppendRowsStep::FreePayload()
{
    rows_ = catalogue::Table();
}

TSortStep::TSortStep(TCatalogueModel& model, catalogue::Table& table, int column,
                     std::vector<int> order)
    : TTableStep(model, table, SortStepText(column)), column_(column), order_(std::move(order))
{}

std::size_t TSortStep::PayloadBytes() const
{
    return order_.capacity() * sizeof(int);
}

std::optional<JournalStep> TSortStep::Journal(bool undone) const
{
    // A sort of the same rows gives the same order again: the journal keeps the column, five
    // bytes, where the order would take four a row.
    return undone ? JournalStep{catalogue::ReorderRows{Inverse(order_), std::nullopt, column_}}
                  : JournalStep{catalogue::ReorderRows{{}, column_, std::nullopt}};
}

void TSortStep::Undo()
{
    TCatalogueModel::Reset change(model_, TCatalogueModel::ResetKind::Order);
    table_.PermuteDataRows(Inverse(order_));
    SelectBefore();
}

void TSortStep::Redo()
{
    TCatalogueModel::Reset change(model_, TCatalogueModel::ResetKind::Order);
    table_.PermuteDataRows(order_);
    SelectAfter();
}

void TSortStep::FreePayload()
{
    order_ = {};
}

TSearchStep::TSearchStep(TCatalogueModel& model, catalogue::Table& table,
                         catalogue::TableRead&& found)
    : TTableStep(model, table, QStringLiteral("поиск")), other_(HeaderOnlyLike(table))
{
    catalogue::ApplyRead(found, other_);
}

std::size_t TSearchStep::PayloadBytes() const
{
    return catalogue::TableBytes(other_);
}

std::optional<JournalStep> TSearchStep::Journal(bool /*undone*/) const
{
    return std::nullopt;
}

void TSearchStep::Undo()
{
    ChangePlaces();
}

void TSearchStep::Redo()
{
    ChangePlaces();
}

void TSearchStep::FreePayload()
{
    other_ = catalogue::Table();
}

void TSearchStep::ChangePlaces()
{
    TCatalogueModel::Reset change(model_);
    std::swap(table_, other_);
}
