#pragma once

// The popup menu of a grid, with entries that act on a cell only when there is one to act on.

class QMenu;
class QTableView;

namespace platform {

// From now on the right button (after MakeCurrentByRightButton has made its cell current) and
// the Menu key open `popup` over `grid`: the right button where it was pressed, the Menu key on
// the current cell. Its entries are enabled only when there is a cell to act on: the right
// button over a data cell, the Menu key on a grid with a data row. Below the last row or on an
// empty list they show greyed, and choose nothing. Over the header row no menu opens. Once the
// menu has closed they are enabled again, for the commands that trigger them directly.
void AttachGridPopup(QTableView* grid, QMenu* popup);

} // namespace platform
