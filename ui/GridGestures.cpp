#include "ui/GridGestures.h"

#include "ui/platform/DesignedGrid.h"
#include "ui/platform/EditKeys.h"
#include "ui/platform/FileDrop.h"
#include "ui/platform/GridHeader.h"
#include "ui/platform/GridPopup.h"

#include <QItemSelectionModel>
#include <QMenu>
#include <QTableView>

#include <utility>

void WireGridGestures(QWidget& window, QTableView& grid, QMenu& popup, TGridGestures gestures)
{
    // A click on a caption is the sort by that column, as "Сортировать по ..." gives it.
    platform::MakeHeaderWorkable(&grid, std::move(gestures.sortBy));
    // The right button makes the cell under it current (outside the selected range) and opens
    // the popup menu; the Menu key opens it on the current cell.
    platform::MakeCurrentByRightButton(&grid);
    platform::AttachGridPopup(&grid, &popup);
    platform::OnEditKeys(&grid, std::move(gestures.change));
    platform::AcceptFileDrops(&window, std::move(gestures.takesFile),
                              std::move(gestures.fileDropped));
}

void MakeCellCurrent(QTableView& grid, const QModelIndex& cell, bool scroll)
{
    if (!cell.isValid()) {
        return;
    }
    grid.selectionModel()->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect);
    if (scroll) {
        grid.scrollTo(cell);
    }
}
