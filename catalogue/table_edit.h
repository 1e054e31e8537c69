#pragma once

// Every change the commands, their undo and redo, and the recovery journal make to the table,
// as one value: each kind is defined here once and done by Apply, which also gives the edit
// that takes it back. Whoever follows the table (the window's model, the recovery copy) follows
// these edits.

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "catalogue/table.h"

namespace catalogue {

// Rows added after the last row, in their order.
struct AppendRows
{
    std::vector<RowTexts> rows;
};

// Rows put in so that afterwards data row positions[i] holds rows[i] (Table::InsertRows), the
// rows from there on moving down.
struct InsertRows
{
    std::vector<int> positions;
    std::vector<RowTexts> rows;
};

// The text of cell (col, row) set, any text (Table::SetCells).
struct SetCellText
{
    int col = 0;
    int row = 0;
    std::string text;
};

// The data rows at `positions` (strictly ascending, as the table counts them before) taken
// out, the later rows moving up (Table::RemoveRows).
struct DeleteRows
{
    std::vector<int> positions;
};

// The data rows reordered: data row i + 1 takes what data row order[i] held
// (Table::PermuteDataRows); an empty order moves no row.
struct ReorderRows
{
    std::vector<int> order;
    // The column whose sort gives this order, where a sort made it: the journal keeps only the
    // column (the sort gives the same order again). With an empty order the order is worked
    // out when the edit is done (catalogue::PlanSort), a sort stopped by a bad number included.
    std::optional<int> sortColumn;
    // The column whose sort this order takes back (the undo of a sort), so that the edit taking
    // it back again is that sort.
    std::optional<int> undoesSortBy;
};

// The whole table (header row, data rows and current cell) replaced by `table`, which is moved
// in; the former table is moved out into the edit that takes it back. A search and its undo.
struct ReplaceRows
{
    Table table;
};

using TableEdit =
    std::variant<AppendRows, InsertRows, SetCellText, DeleteRows, ReorderRows, ReplaceRows>;

// Does `edit` to `table` and returns the edit that takes it back, which done in turn gives an
// edit of the same kind as `edit` again (a sort's undo gives the sort), except that rows
// inserted at the end come back as rows appended: deleting the last rows is taken back by
// appending them. The edit is taken as it is given: its table moves into the table or the
// returned edit, never copied; rows move along the cycles of an order (Table::PermuteDataRows),
// and the order that takes them back is worked out beside it over all cores. What is left of
// the edit is of no further use, except when Apply throws: the edit is then as it was given, so
// that it can be done later all the same.
//
// The current cell: a cell edit or a reorder leaves it; rows added, inserted or deleted leave
// it as the table's row operations do (Table::Append, InsertRows, RemoveRows); a replace brings
// the new table's own.
//
// Throws std::out_of_range when the edit does not fit the table (a row or column that does not
// exist, positions not strictly ascending, an order that is no permutation of the data rows),
// and std::bad_alloc when memory runs out; the table is then unchanged. A sort worked out here
// (ReorderRows with a sort column and no order) throws what PlanSort throws before it moves
// anything, "Out of memory" among them; a bad number that stops it is no failure: the rows
// take the order it stopped at, as Sort leaves them.
TableEdit Apply(TableEdit&& edit, Table& table);

// The table rows an edit touches, as they are before it is done: first..last, last INT_MAX
// when every row from first on may move (rows inserted, deleted or reordered, the table
// replaced). Rows added at the end touch only rows from RowCount() on.
struct TouchedRows
{
    int first = 0;
    int last = 0;
};
TouchedRows RowsTouchedBy(const TableEdit& edit, const Table& table);

// About how many bytes a table's rows take: a record and a pointer a row.
std::size_t TableBytes(const Table& table);
// About how many bytes the edit holds: its texts, positions, order or table.
std::size_t HeldBytes(const TableEdit& edit);

} // namespace catalogue
