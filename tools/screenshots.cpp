// Writes a picture of each window, with a few rows of stock, to the files named on the
// command line: the main window, the search window, the main window with "Главное" open and
// with "Правка" open (after a few changes), and the question before unsaved changes go; and
// the stock printed through "Печать..." to a PDF file when a sixth name is given:
//
//   ui_screenshots main-window.png search-window.png main-menu.png edit-menu.png
//                  save-question.png [printed.pdf]
//
// Run in the offscreen platform or under a virtual X server; pdftoppm turns the PDF into a
// picture.

#include "test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QTableView>
#include <QTest>

#include <cstdio>

using namespace testing_ui;
using namespace Qt::StringLiterals;

namespace {

// The main window with one of its menus open, down to a little below the menu: the window's
// own picture with the menu's drawn over it where it opened.
bool SaveWithMenuOpen(TForm1& form, const char* menuName, const QString& picture)
{
    auto* menu = Control<QMenu>(form, menuName);
    form.menuBar()->setActiveAction(menu->menuAction());
    QTest::qWait(100);
    QPixmap shot = form.grab();
    const QPoint at = form.mapFromGlobal(menu->pos());
    {
        QPainter painter(&shot);
        painter.drawPixmap(at, menu->grab());
    }
    menu->hide();
    return shot.copy(0, 0, shot.width(), at.y() + menu->height() + 8).save(picture);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    if (argc != 6 && argc != 7) {
        std::fprintf(stderr, "usage: ui_screenshots MAIN.png SEARCH.png MAIN-MENU.png "
                             "EDIT-MENU.png QUESTION.png [PRINTED.pdf]\n");
        return 2;
    }
    // The program runs in a folder of its own; the pictures go where the caller said.
    QStringList pictures;
    for (int n = 0; n < argc; ++n) {
        pictures << QFileInfo(QString::fromLocal8Bit(argv[n])).absoluteFilePath();
    }
    const auto picture = [&pictures](int n) { return pictures[n]; };
    const QString mainPicture = picture(1);
    const QString searchPicture = picture(2);
    Program program;
    const QString path = program.PathOf(u"склад.dat"_s);
    WriteDataFile(path, {
                            Row(u"сотовый"_s, u"Nokia 3310"_s, u"Nokia"_s, u"1500"_s, u"3"_s),
                            Row(u"кнопочный"_s, u"Русь-2"_s, u"Телта"_s, u"700"_s, u"12"_s),
                            Row(u"радиотелефон"_s, u"Panasonic KX-TG1611"_s, u"Panasonic"_s,
                                u"2490"_s, u"5"_s),
                            Row(u"дисковый"_s, u"ТА-68"_s, u"Красная заря"_s, u"350"_s, u"2"_s),
                            Row(u"системный"_s, u"Гранит-М"_s, u"Электроника"_s, u"4100"_s, u"1"_s),
                        });
    program.ChooseFiles({path});
    Click(program.Form1(), "Button4");
    if (argc == 7) {
        // The heading shows the file's name as the program holds it: here a short one.
        program.Form1().Document().SetFileName(u"склад.dat"_s);
        program.PrintTo({picture(6)});
        Choose(program.Form1(), "N18");
        if (!program.ErrorBoxes().empty()) {
            return 1;
        }
    }
    program.Form1().setWindowTitle(u"Кловерин <склад.dat>"_s);
    QTest::qWait(100);
    if (!program.Form1().grab().save(mainPicture)) {
        return 1;
    }
    Click(program.Form1(), "Button5");
    TForm2& search = program.Form2();
    Control<QCheckBox>(search, "CheckBox1")->setChecked(true);
    Control<QLineEdit>(search, "Edit1")->setText(u"сотовый"_s);
    Control<QCheckBox>(search, "CheckBox3")->setChecked(true);
    Control<QLineEdit>(search, "Edit3")->setText(u"Nokia"_s);
    QTest::qWait(100);
    if (!search.grab().save(searchPicture)) {
        return 1;
    }
    Click(search, "Button2");

    TForm1& form = program.Form1();
    if (!SaveWithMenuOpen(form, "N1", picture(3))) {
        return 1;
    }
    // A row deleted and a sort taken back: both entries of "Правка" name a step. A range is
    // selected and the clipboard holds text, so "Копировать" and "Вставить" may be chosen.
    form.CatalogueTable().SetCurrent(0, 2);
    Choose(form, "N12");
    Choose(form, "N15");
    Choose(form, "N20");
    QGuiApplication::clipboard()->setText(u"сотовый\tS65\tSiemens\t990\t4\n"_s);
    auto* grid = Control<QTableView>(form, "StringGrid1");
    grid->selectionModel()->select(
        QItemSelection(grid->model()->index(0, 1), grid->model()->index(1, 2)),
        QItemSelectionModel::ClearAndSelect);
    if (!SaveWithMenuOpen(form, "N19", picture(4))) {
        return 1;
    }
    // The real question, on the way out, naming the file as the title does; "Отмена" keeps
    // the program.
    form.Document().SetFileName(u"склад.dat"_s);
    program.Answerers().questionBox = {};
    bool questionSaved = false;
    const ModalAnswer question = WhenModal<QMessageBox>([&](QMessageBox* box) {
        QTest::qWait(100);
        questionSaved = box->grab().save(picture(5));
        QTest::keyClick(box, Qt::Key_Escape);
    });
    form.close();
    return questionSaved && form.isVisible() ? 0 : 1;
}
