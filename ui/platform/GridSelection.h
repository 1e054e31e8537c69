#pragma once

// The cells a grid's user has selected, and the rows a command selects for the user.

#include <optional>

class QModelIndex;
class QTableView;

namespace platform {

// A rectangle of a grid's cells, in the model's rows and columns, both ends included.
struct GridRange
{
    int firstRow = 0;
    int lastRow = 0;
    int firstCol = 0;
    int lastCol = 0;
};

// The range a command on the selection acts on, given the grid's current cell `current`: the
// smallest rectangle holding every cell selected in `grid` when `current` is one of them (the
// current cell lies in the range the user selected); `current` alone when it is not (nothing
// selected, or a current cell set without the selection); nothing when `current` is no cell.
std::optional<GridRange> SelectedRange(const QTableView& grid, const QModelIndex& current);

// Selects the last `count` rows of `grid` whole, makes the first of them current in the column
// that is current, and scrolls it into view. Nothing for a count of 0.
void SelectLastRows(QTableView& grid, int count);

} // namespace platform
