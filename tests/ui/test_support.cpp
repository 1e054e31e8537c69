/*
 * Starts the program's windows for a test, opens files by the same button a user presses, and
 * reads back what the main window holds. OpenStock writes the rows to a file and hands its path to
 * OpenThroughButton; RowsShown and Current then read the result through the form's model, table
 * and grid. The forms belong to Program, so a reference to one must not outlive it.
 */
#include "test_support.h"

#include "document/CatalogueModel.h"

#include <QTableView>
#include <QTest>

using namespace Qt::StringLiterals;

namespace testing_ui {

Program::Program()
{
    windows_ = std::make_unique<TProgramWindows>();
    windows_->Form1.show();
    if (!QTest::qWaitForWindowExposed(&windows_->Form1, WindowDeadlineMs)) {
        qFatal("the main window did not show");
    }
}

Program::~Program()
{
    // The windows go before the working directory and the dialogs are given back.
    windows_.reset();
}

void OpenThroughButton(Program& program, const QString& path)
{
    // The choice is set before the click, since the file dialog asks for it during the click.
    program.ChooseFiles({path});
    Click(program.Form1(), "Button4");
}

QString OpenStock(Program& program, const std::vector<catalogue::RowTexts>& rows)
{
    QString path = program.PathOf(u"склад.dat"_s);
    WriteDataFile(path, rows);
    OpenThroughButton(program, path);
    return path;
}

QString HeaderShown(TForm1& form)
{
    QStringList cells;
    const TCatalogueModel& model = form.CatalogueModel();
    for (int c = 0; c < model.columnCount(); ++c) {
        cells << model.headerData(c, Qt::Horizontal).toString();
    }
    return cells.join(u'|');
}

QStringList RowsShown(TForm1& form)
{
    QStringList rows;
    const TCatalogueModel& model = form.CatalogueModel();
    for (int r = 0; r < model.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < model.columnCount(); ++c) {
            cells << model.index(r, c).data().toString();
        }
        rows << cells.join(u'|');
    }
    return rows;
}

QTableView* Grid(TForm1& form)
{
    return Control<QTableView>(form, "StringGrid1");
}

Cell Current(TForm1& form)
{
    const catalogue::Table& table = form.CatalogueTable();
    const Cell cell{table.Col(), table.Row()};
    if (Grid(form)->currentIndex() != form.CatalogueModel().IndexOfCell(cell.col, cell.row)) {
        // No cell has these coordinates, so a grid and table that disagree fail a comparison with
        // any real cell.
        return {-1, -1};
    }
    return cell;
}

} // namespace testing_ui
