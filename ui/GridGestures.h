#pragma once

// The main window's grid beyond its designed commands: the header row sorts by a click and lets
// its columns be resized, the popup greys its entries where they have no cell to act on, F2 and
// Return ask to change the current cell, files dropped on the window are handed on, and a cell
// is made current and shown.

#include <QString>

#include <functional>

class QMenu;
class QModelIndex;
class QTableView;
class QWidget;

// What the window does for each gesture.
struct TGridGestures
{
    std::function<void(int column)> sortBy;               // a click on a caption
    std::function<void()> change;                         // F2, Return: "Изменить"
    std::function<bool(const QString& path)> takesFile;   // may a file dropped be taken now
    std::function<void(const QString& path)> fileDropped; // the file taken
};

// From now on `grid` (with its popup menu `popup`) and `window` answer the gestures.
void WireGridGestures(QWidget& window, QTableView& grid, QMenu& popup, TGridGestures gestures);

// `cell` becomes the grid's current cell, alone selected, and is scrolled into view when
// `scroll`. Nothing for an invalid cell.
void MakeCellCurrent(QTableView& grid, const QModelIndex& cell, bool scroll);
