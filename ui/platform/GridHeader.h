#pragma once

// The grid's header row as a user works it: its columns' borders and its captions.

#include <functional>

class QTableView;

namespace platform {

// From now on the user may drag a column's border in the header of `grid` to resize that
// column (the widths it has now are where it starts), and a double-click on a border fits the
// column to the rows in view. A click on a column's caption calls `clicked` with the column,
// unless Shift was held (no sort arrow is shown: what the click does is the caller's). The rows
// stay fixed in height, so the view still never measures a row to lay them out.
void MakeHeaderWorkable(QTableView* grid, std::function<void(int column)> clicked);

} // namespace platform
