/*
 * Turns the grid's Qt selection into plain row and column bounds, and sets a whole-row selection
 * through the same selection model; neither function keeps state.
 */
#include "ui/platform/GridSelection.h"

#include <QItemSelectionModel>
#include <QTableView>

#include <algorithm>

namespace platform {

std::optional<GridRange> SelectedRange(const QTableView& grid, const QModelIndex& current)
{
    if (!current.isValid()) {
        return std::nullopt;
    }
    const QItemSelection selection = grid.selectionModel()->selection();
    if (!selection.contains(current)) {
        return GridRange{current.row(), current.row(), current.column(), current.column()};
    }
    // Not empty here, since it contains `current`. Starting from a real part matters: zeros would
    // pull the minimums to 0. Parts on rows 2-3 and 6-7 give 2-7.
    GridRange range{selection.first().top(), selection.first().bottom(), selection.first().left(),
                    selection.first().right()};
    // The grid selects one rectangle; a selection made otherwise counts by its bounds.
    for (const QItemSelectionRange& part : selection) {
        range.firstRow = std::min(range.firstRow, part.top());
        range.lastRow = std::max(range.lastRow, part.bottom());
        range.firstCol = std::min(range.firstCol, part.left());
        range.lastCol = std::max(range.lastCol, part.right());
    }
    return range;
}

void SelectLastRows(QTableView& grid, int count)
{
    const QAbstractItemModel* model = grid.model();
    const int rows = model->rowCount();
    // A larger count would make the first row negative, which has no valid index.
    if (count <= 0 || count > rows) {
        return;
    }
    // With no current cell the column is -1, so column 0 is taken.
    const int column = std::max(grid.currentIndex().column(), 0);
    const QModelIndex first = model->index(rows - count, column);
    QItemSelectionModel* selection = grid.selectionModel();
    // Moves only the current cell; the selection is replaced below. With 10 rows and a count of 3,
    // row 7 becomes current and rows 7-9 are selected.
    selection->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
    selection->select(QItemSelection(model->index(rows - count, 0),
                                     model->index(rows - 1, model->columnCount() - 1)),
                      QItemSelectionModel::ClearAndSelect);
    grid.scrollTo(first);
}

} // namespace platform
