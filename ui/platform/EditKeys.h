#pragma once

// The keys that ask to change the current cell of a grid that takes no typing.

#include <functional>

class QTableView;

namespace platform {

// From now on F2, Return and Enter (no modifier) on `grid` call `edit`, as a double-click does
// on a cell, instead of what the view would do with them.
void OnEditKeys(QTableView* grid, std::function<void()> edit);

} // namespace platform
