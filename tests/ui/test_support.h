#pragma once

// What the tests of the program's windows add to platform_support.h: the windows as start-up
// creates them, and reading and opening a stock as a user does.

#include "platform_support.h"
#include "ui/Startup.h"

#include <QString>
#include <QStringList>

class QTableView;

#include <memory>
#include <vector>

namespace testing_ui {

// The program's windows, started in the fresh working directory of ScriptedDialogs, with
// every dialog answered or watched by the test. Everything is undone on destruction.
class Program : public ScriptedDialogs
{
public:
    Program();
    ~Program();

    TForm1& Form1() { return windows_->Form1; }
    TForm2& Form2() { return windows_->Form2; }

private:
    std::unique_ptr<TProgramWindows> windows_;
};

// Opens `path` as the user does: "Открыть", and the file chosen in the dialog.
void OpenThroughButton(Program& program, const QString& path);
// Writes the rows to "склад.dat" in the program's folder and opens it through "Открыть";
// returns the file's path.
QString OpenStock(Program& program, const std::vector<catalogue::RowTexts>& rows);

// The grid's contents as shown: the header, then each data row, cells joined by '|'.
QString HeaderShown(TForm1& form);
QStringList RowsShown(TForm1& form);

// The main window's grid.
QTableView* Grid(TForm1& form);

// A table cell, (column, row) as catalogue::Table counts them.
struct Cell
{
    int col;
    int row;
    bool operator==(const Cell&) const = default;
};

// The table's current cell, when the grid shows the same one; {-1, -1} otherwise.
Cell Current(TForm1& form);

} // namespace testing_ui
