// The main window's grid beyond its designed commands: the header row sorts by a click and lets
// its columns be resized, the popup greys its entries where they have no cell to act on, F2 and
// Return ask to change the current cell, and a cell that stopped a save or a sort is shown.

#include "document/CatalogueModel.h"
#include "ui/Unit1.h"
#include "ui/platform/DesignedGrid.h"
#include "ui/platform/EditKeys.h"
#include "ui/platform/FileDrop.h"
#include "ui/platform/GridHeader.h"
#include "ui/platform/GridPopup.h"

#include <QTableView>

void TForm1::WireGestures()
{
    // A click on a caption is the sort by that column, as "Сортировать по ..." gives it.
    platform::MakeHeaderWorkable(StringGrid1, [this](int column) { Sort(column); });
    // The right button makes the cell under it current (outside the selected range) and opens
    // the popup menu; the Menu key opens it on the current cell.
    platform::MakeCurrentByRightButton(StringGrid1);
    platform::AttachGridPopup(StringGrid1, PopupMenu1);
    platform::OnEditKeys(StringGrid1, [this] { StringGrid1Click(); });
    platform::AcceptFileDrops(
        this, [this](const QString& path) { return TakesDroppedFile(path); },
        [this](const QString& path) { FileDropped(path); });
}

void TForm1::PointAtCell(int col, int row)
{
    TCatalogueModel& model = document_.Model();
    const QModelIndex cell = model.IndexOfCell(col, row);
    model.TakeCurrent(cell);
    ShowCurrentCell();
    StringGrid1->scrollTo(cell);
}
