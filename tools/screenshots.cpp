// Writes a picture of each window, with a few rows of stock, to the files named on the
// command line, and the stock printed through "Печать..." to a PDF file when a third name is
// given: ui_screenshots main-window.png search-window.png [printed.pdf]. Run in the offscreen
// platform or under a virtual X server; pdftoppm turns the PDF into a picture.

#include "test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>

#include <cstdio>

using namespace testing_ui;
using namespace Qt::StringLiterals;

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: ui_screenshots MAIN.png SEARCH.png [PRINTED.pdf]\n");
        return 2;
    }
    // The program runs in a folder of its own; the pictures go where the caller said.
    const QString mainPicture = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    const QString searchPicture = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();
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
    if (argc == 4) {
        // The heading shows the file's name as the program holds it: here a short one.
        program.Form1().DataFileName = u"склад.dat"_s;
        program.PrintTo({QFileInfo(QString::fromLocal8Bit(argv[3])).absoluteFilePath()});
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
    return 0;
}
