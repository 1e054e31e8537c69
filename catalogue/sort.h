#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "catalogue/progress.h"

namespace catalogue {

class Table;

// Puts the data rows into ascending order of `column`, stably; the header row and the current
// cell do not move. Text columns compare as unsigned bytes (a beginning of a text sorts before
// the text), number columns (IsNumberColumn) by the integer text rule as signed 32-bit values.
// A column outside 0..4 does nothing; fewer than two data rows do nothing and never throw.
//
// In a number column a cell that is not an integer throws NotAnIntegerCell naming it, with its
// NotAnIntegerMessage. It is the first such cell in row order, say in row f, and the table is
// then left as an exchange sort's first pass leaves it at that point: nothing moved for f = 1,
// else one bubble pass over rows 1..f-1 done (the largest of them, the last of equals, now in
// row f-1) and rows f.. untouched.
//
// With `progress`, its total is twice the number of data rows (the keys read, then the rows
// put in order) and it advances through both; a stop it asks for throws Cancelled within
// about a tenth of a second and leaves the order exactly as it was before the call. The last
// step, moving the rows into their new order, is not broken off: a stop asked during it comes
// too late and the sort completes. The work is spread over the cores; the call returns when
// it is done, and the table must not be used meanwhile.

void Sort(Table& table, int column, Progress* progress = nullptr);

// Sort in two steps, for a window that goes on showing the table while the long step runs on
// another thread: PlanSort only reads the table, ApplySort then moves the rows at once.
// Sort(table, column, progress) is ApplySort(table, PlanSort(table, column, progress)); the
// plan's order is also what takes the sort back (its inverse).
struct SortPlan
{
    // The order to give the data rows, as Table::PermuteDataRows takes it; empty when they
    // keep theirs.
    std::vector<int> order;
    // The error that ends the sort once the rows have that order, kept as a read keeps its own
    // (TableRead::error): a NotAnIntegerCell naming the cell as it stands in that order (the
    // sort stops before it moves that row). Empty when the sort is whole.
    std::exception_ptr error;
};

// Works out what Sort does to the table, with its progress and its stop (Cancelled), changing
// nothing; it reads the table as its other const members do. Before anything else, when
// SortMemoryNeed is more than the memory the process may still use (catalogue/file/
// memory_room.h), throws OutOfMemoryBeforeChange; std::bad_alloc where the system refuses
// memory all the same.
SortPlan PlanSort(const Table& table, int column, Progress* progress = nullptr);

// The most memory, in bytes, that sorting the table by `column` takes beside it (the plan's
// keys at their most); 0 when the sort does nothing.
std::uint64_t SortMemoryNeed(const Table& table, int column);
// How many bytes that need, with the headroom every step keeps, is more than the memory the
// process may still use: what must be given back before PlanSort can go on; 0 when it fits.
std::uint64_t SortMemoryShortfall(const Table& table, int column);

// Gives the data rows the plan's order, then throws the plan's error if it has one.
// `table` must be the table planned, unchanged since: an order that does not fit its rows
// throws std::invalid_argument and leaves it unchanged.
void ApplySort(Table& table, const SortPlan& plan);

} // namespace catalogue
