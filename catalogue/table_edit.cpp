#include "catalogue/table_edit.h"

#include <climits>
#include <stdexcept>
#include <utility>

#include "catalogue/error.h"
#include "catalogue/overloaded.h"
#include "catalogue/parallel.h"
#include "catalogue/sort.h"

namespace catalogue {

namespace {

// Data rows first..first+count-1.
std::vector<int> RunOfRows(int first, std::size_t count)
{
    std::vector<int> rows(count);
    for (std::size_t i = 0; i < count; ++i) {
        rows[i] = first + static_cast<int>(i);
    }
    return rows;
}

// Fills `inverse` (as long as `order`) with the order that takes `order` back:
// inverse[order[i] - 1] is i + 1. Each position is written once, from independent reads, over
// all cores, so that the inverse of a 10,000,000-row order takes about what a copy of it takes.
void Invert(const std::vector<int>& order, std::vector<int>& inverse)
{
    const std::size_t parts = detail::PartsFor(order.size());
    detail::RunParts(parts, [&](std::size_t part) {
        const detail::Range range = detail::PartOf(order.size(), parts, part);
        for (std::size_t i = range.begin; i < range.end; ++i) {
            inverse[static_cast<std::size_t>(order[i]) - 1] = static_cast<int>(i) + 1;
        }
    });
}

TableEdit Do(AppendRows& edit, Table& table)
{
    const int first = table.RowCount();
    const std::size_t count = edit.rows.size();
    try {
        // Copies, so that an edit refused for memory still holds its rows.
        for (const RowTexts& row : edit.rows) {
            table.Append(row);
        }
    } catch (...) {
        table.SetRowCount(first);
        throw;
    }
    return DeleteRows{RunOfRows(first, count)};
}

TableEdit Do(InsertRows& edit, Table& table)
{
    table.InsertRows(edit.positions, edit.rows);
    return DeleteRows{std::move(edit.positions)};
}

TableEdit Do(SetCellText& edit, Table& table)
{
    std::string former = table.Cells(edit.col, edit.row);
    table.SetCells(edit.col, edit.row, edit.text);
    return SetCellText{edit.col, edit.row, std::move(former)};
}

// Whether `positions`, strictly ascending, are the last rows of `table`.
bool AreLastRows(const std::vector<int>& positions, const Table& table)
{
    return !positions.empty() &&
           positions.front() == table.RowCount() - static_cast<int>(positions.size()) &&
           positions.back() == table.RowCount() - 1;
}

TableEdit Do(DeleteRows& edit, Table& table)
{
    const bool last = AreLastRows(edit.positions, table);
    std::vector<RowTexts> removed = table.RemoveRows(edit.positions);
    if (last) {
        return AppendRows{std::move(removed)};
    }
    return InsertRows{std::move(edit.positions), std::move(removed)};
}

TableEdit Do(ReorderRows& edit, Table& table)
{
    // Everything that may fail comes before the rows move: the plan, the room for the inverse
    // and the check that the order is a permutation of the rows.
    std::vector<int> planned;
    if (edit.order.empty() && edit.sortColumn) {
        // A bad number only ends the order where it ends it.
        planned = PlanSort(table, *edit.sortColumn).order;
    }
    const std::vector<int>& order = edit.order.empty() ? planned : edit.order;
    std::vector<int> inverse(order.size());
    if (!order.empty()) {
        try {
            table.PermuteDataRows(order);
        } catch (const std::invalid_argument& error) {
            throw std::out_of_range(error.what());
        }
        Invert(order, inverse);
    }
    return ReorderRows{std::move(inverse), edit.undoesSortBy, edit.sortColumn};
}

TableEdit Do(ReplaceRows& edit, Table& table)
{
    std::swap(table, edit.table);
    return ReplaceRows{std::move(edit.table)};
}

std::size_t TextBytes(const RowTexts& texts)
{
    std::size_t bytes = sizeof(texts);
    for (const std::string& text : texts) {
        bytes += text.capacity();
    }
    return bytes;
}

std::size_t RowsBytes(const std::vector<RowTexts>& rows)
{
    std::size_t bytes = 0;
    for (const RowTexts& row : rows) {
        bytes += TextBytes(row);
    }
    return bytes;
}

} // namespace

TableEdit Apply(TableEdit&& edit, Table& table)
{
    return std::visit([&table](auto& kind) { return Do(kind, table); }, edit);
}

TouchedRows RowsTouchedBy(const TableEdit& edit, const Table& table)
{
    return std::visit(Overloaded{
                          [&table](const AppendRows& /*edit*/) {
                              return TouchedRows{table.RowCount(), INT_MAX};
                          },
                          [&table](const InsertRows& edit) {
                              return edit.positions.empty()
                                         ? TouchedRows{table.RowCount(), INT_MAX}
                                         : TouchedRows{edit.positions.front(), INT_MAX};
                          },
                          [](const SetCellText& edit) {
                              return TouchedRows{edit.row, edit.row};
                          },
                          [&table](const DeleteRows& edit) {
                              return edit.positions.empty()
                                         ? TouchedRows{table.RowCount(), INT_MAX}
                                         : TouchedRows{edit.positions.front(), INT_MAX};
                          },
                          [](const ReorderRows& /*edit*/) {
                              return TouchedRows{1, INT_MAX};
                          },
                          [](const ReplaceRows& /*edit*/) {
                              return TouchedRows{0, INT_MAX};
                          },
                      },
                      edit);
}

std::size_t TableBytes(const Table& table)
{
    return static_cast<std::size_t>(table.RowCount()) * Table::BytesPerRow;
}

std::size_t HeldBytes(const TableEdit& edit)
{
    return std::visit(
        Overloaded{
            [](const AppendRows& edit) { return RowsBytes(edit.rows); },
            [](const InsertRows& edit) {
                return edit.positions.capacity() * sizeof(int) + RowsBytes(edit.rows);
            },
            [](const SetCellText& edit) { return edit.text.capacity(); },
            [](const DeleteRows& edit) { return edit.positions.capacity() * sizeof(int); },
            [](const ReorderRows& edit) { return edit.order.capacity() * sizeof(int); },
            [](const ReplaceRows& edit) { return TableBytes(edit.table); },
        },
        edit);
}

} // namespace catalogue
