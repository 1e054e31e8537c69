#pragma once

// A grid of text cells as the window design draws one: fixed rows and columns, a header row,
// no editing in place, and a right button that points at a cell before a popup menu opens.

#include <QRect>

#include <span>

class QAbstractItemModel;
class QTableView;
class QWidget;

namespace platform {

// A grid named `name`, at `geometry` in `parent`, showing `model`: no frame, grid lines, no
// row numbers, cells that take no typing and whose cut texts show whole as tooltips, a
// contiguous selection of cells, and Tab left to move between the window's controls. Every row
// and the header row (the model's column titles, left-aligned, not clickable) are `rowHeight`
// pixels; the columns are `columnWidths` wide. No row can be resized, so the view never
// measures a row: a million rows scroll as fast as ten. (GridHeader.h lets the user work the
// header.)
QTableView* MakeDesignedGrid(QWidget* parent, const char* name, QAbstractItemModel* model,
                             QRect geometry, int rowHeight, std::span<const int> columnWidths);

// From now on the right button's presses on `grid` make the data cell under it current and do
// nothing else (no selection dragged, no double-click), so that the popup menu which follows
// acts on the cell pointed at; over no cell, and inside the selected range (which stays, with
// its current cell), the current cell stays. What opens the menu is GridPopup.h's.
void MakeCurrentByRightButton(QTableView* grid);

} // namespace platform
