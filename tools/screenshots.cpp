// Writes the pictures of the guide into the folder named on the command line, each under the
// name the guide shows it by:
//
//   main-window.png       the main window with a few rows of stock
//   search-window.png     the search window with two lines ticked
//   main-menu.png         the main window with "Главное" open
//   edit-menu.png         the main window with "Правка" open, after a few changes
//   save-question.png     the question before unsaved changes go
//   changed-question.png  the question before a save replaces a file another program changed
//   search-status.png     the main window after a search, its status line saying what it found
//   recovery-question.png the question at start-up about work a program left unsaved
//   progress-window.png   the main window under the progress window of a long Open
//
// and, when a second name is given, the stock printed through "Печать..." to that PDF file:
//
//   ui_screenshots FOLDER [PRINTED.pdf]
//
// Run in the offscreen platform or under a virtual X server; pdftoppm turns the PDF into a
// picture. Every question is the real box, answered so that nothing is written.

#include "test_support.h"

#include "catalogue/recovery/recovery_copy.h"
#include "tests/support/first_advance_hold.h"
#include "ui/LongOperation.h"
#include "ui/RecoveryOffer.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QProgressDialog>
#include <QTableView>
#include <QTest>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace testing_ui;
using namespace Qt::StringLiterals;

namespace {

// `window`'s own picture with `over` drawn on it where it shows.
QPixmap WithDrawnOver(QWidget& window, QWidget& over)
{
    QPixmap shot = window.grab();
    QPainter painter(&shot);
    painter.drawPixmap(window.mapFromGlobal(over.mapToGlobal(QPoint(0, 0))), over.grab());
    return shot;
}

// The main window with one of its menus open, down to a little below the menu.
bool SaveWithMenuOpen(TForm1& form, const char* menuName, const QString& picture)
{
    auto* menu = Control<QMenu>(form, menuName);
    form.menuBar()->setActiveAction(menu->menuAction());
    QTest::qWait(100);
    const QPixmap shot = WithDrawnOver(form, *menu);
    const int bottom = form.mapFromGlobal(menu->pos()).y() + menu->height() + 8;
    menu->hide();
    return shot.copy(0, 0, shot.width(), bottom).save(picture);
}

// Runs `ask`, which brings up a question box, and saves the box's picture once it is up;
// Escape then answers it ("Отмена", or "Нет" where there is no "Отмена"). Whether the picture
// was saved.
bool SaveQuestion(ScriptedDialogs& dialogs, const QString& picture,
                  const std::function<void()>& ask)
{
    platform::DialogAnswerers& answerers = dialogs.Answerers();
    const auto scripted = answerers.questionBox;
    answerers.questionBox = {};
    bool saved = false;
    {
        const ModalAnswer question = WhenModal<QMessageBox>([&](QMessageBox* box) {
            QTest::qWait(100);
            saved = box->grab().save(picture);
            QTest::keyClick(box, Qt::Key_Escape);
        });
        ask();
    }
    answerers.questionBox = scripted;
    return saved;
}

// The stock of the pictures.
std::vector<catalogue::RowTexts> Stock()
{
    return {
        Row(u"сотовый"_s, u"Nokia 3310"_s, u"Nokia"_s, u"1500"_s, u"3"_s),
        Row(u"кнопочный"_s, u"Русь-2"_s, u"Телта"_s, u"700"_s, u"12"_s),
        Row(u"радиотелефон"_s, u"Panasonic KX-TG1611"_s, u"Panasonic"_s, u"2490"_s, u"5"_s),
        Row(u"дисковый"_s, u"ТА-68"_s, u"Красная заря"_s, u"350"_s, u"2"_s),
        Row(u"системный"_s, u"Гранит-М"_s, u"Электроника"_s, u"4100"_s, u"1"_s),
    };
}

// What another program made of the file meanwhile: one phone more.
std::vector<catalogue::RowTexts> StockChangedElsewhere()
{
    std::vector<catalogue::RowTexts> rows = Stock();
    rows.push_back(Row(u"сотовый"_s, u"Siemens C35"_s, u"Siemens"_s, u"990"_s, u"4"_s));
    return rows;
}

// A stock long enough that its Open is held part-way with the bar partly filled.
std::vector<catalogue::RowTexts> LongStock()
{
    const std::vector<catalogue::RowTexts> few = Stock();
    std::vector<catalogue::RowTexts> rows;
    constexpr std::size_t Rows = 200000;
    rows.reserve(Rows);
    for (std::size_t n = 0; n < Rows; ++n) {
        rows.push_back(few[n % few.size()]);
    }
    return rows;
}

// A recovery copy of `rows`, of the file `name` (its bytes as a file name), left in `folder`
// as by a program that ended without saving: no program holds it once this returns.
void LeaveRecoveryCopy(const std::filesystem::path& folder, const std::string& name,
                       const std::vector<catalogue::RowTexts>& rows)
{
    catalogue::Table table;
    table.SetRowCount(1);
    for (const catalogue::RowTexts& row : rows) {
        table.Append(row);
    }
    table.PrintHeader();
    catalogue::recovery::CopyOrigin origin;
    origin.hasName = true;
    origin.name = name;
    catalogue::recovery::RecoveryCopy copy(folder);
    copy.WriteBaseFromTable(copy.BeginBase(), table, origin);
}

// Opens `name` through "Открыть" with the step held at its first progress, and saves the main
// window with the progress window over it once the bar shows that progress; then lets the
// step go. Whether the picture was saved.
bool SaveProgressWindow(Program& program, const QString& name, const QString& picture)
{
    testsupport::FirstAdvanceHold hold;
    LongOperation::StepObserver = &hold;
    bool saved = false;
    {
        const ModalAnswer progress = WhenModal<QProgressDialog>([&](QProgressDialog* window) {
            auto* bar = window->findChild<QProgressBar*>();
            if (hold.WaitUntilHeld() &&
                QTest::qWaitFor([bar] { return bar->value() > 0; }, WindowDeadlineMs)) {
                QTest::qWait(100);
                saved = WithDrawnOver(program.Form1(), *window).save(picture);
            }
            hold.Release();
        });
        OpenThroughButton(program, name);
    }
    LongOperation::StepObserver = nullptr;
    return saved;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: ui_screenshots FOLDER [PRINTED.pdf]\n");
        return 2;
    }
    // The program runs in a folder of its own; the pictures go where the caller said.
    const QDir folder(QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath());
    const auto picture = [&folder](const char* name) {
        return folder.filePath(QString::fromLatin1(name));
    };
    const QString printed =
        argc == 3 ? QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath() : QString();
    if (!folder.exists()) {
        std::fprintf(stderr, "ui_screenshots: no folder %s\n", argv[1]);
        return 2;
    }

    Program program;
    // Named as typed in the program's folder, so that the title, the questions and the printed
    // heading show the short name a user sees there.
    const QString stock = u"склад.dat"_s;
    WriteDataFile(program.PathOf(stock), Stock());
    OpenThroughButton(program, stock);
    TForm1& form = program.Form1();
    if (!printed.isEmpty()) {
        program.PrintTo({printed});
        Choose(form, "N18");
        if (!program.ErrorBoxes().empty()) {
            return 1;
        }
    }
    QTest::qWait(100);
    if (!form.grab().save(picture("main-window.png"))) {
        return 1;
    }

    Click(form, "Button5");
    TForm2& search = program.Form2();
    Control<QCheckBox>(search, "CheckBox1")->setChecked(true);
    Control<QLineEdit>(search, "Edit1")->setText(u"сотовый"_s);
    Control<QCheckBox>(search, "CheckBox3")->setChecked(true);
    Control<QLineEdit>(search, "Edit3")->setText(u"Nokia"_s);
    QTest::qWait(100);
    if (!search.grab().save(picture("search-window.png"))) {
        return 1;
    }
    Click(search, "Button2");

    if (!SaveWithMenuOpen(form, "N1", picture("main-menu.png"))) {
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
    if (!SaveWithMenuOpen(form, "N19", picture("edit-menu.png"))) {
        return 1;
    }
    // On the way out; "Отмена" keeps the program.
    if (!SaveQuestion(program, picture("save-question.png"), [&form] { form.close(); }) ||
        !form.isVisible()) {
        return 1;
    }

    // Another program saves the file meanwhile; "Сахранить" asks, and "Нет" writes nothing.
    WriteDataFile(program.PathOf(stock), StockChangedElsewhere());
    if (!SaveQuestion(program, picture("changed-question.png"),
                      [&form] { Click(form, "Button3"); })) {
        return 1;
    }

    // The two phones of one type in the file as it now is.
    Click(form, "Button5");
    Control<QCheckBox>(search, "CheckBox3")->setChecked(false);
    Click(search, "Button1");
    QTest::qWait(100);
    if (!form.grab().save(picture("search-status.png"))) {
        return 1;
    }

    // What a program that ended without saving left; "Отмена" keeps it.
    const std::filesystem::path recovery =
        std::filesystem::path(program.PathOf(u"recovery"_s).toStdString());
    std::filesystem::create_directory(recovery);
    std::filesystem::permissions(recovery, std::filesystem::perms::owner_all);
    LeaveRecoveryCopy(recovery, QFile::encodeName(stock).toStdString(), StockChangedElsewhere());
    if (!SaveQuestion(program, picture("recovery-question.png"),
                      [&] { OfferRecoveries(&form, form.Document(), recovery); })) {
        return 1;
    }

    // The file grown long meanwhile, opened again; the list of the search is given up ("Нет").
    WriteDataFile(program.PathOf(stock), LongStock());
    program.AnswerQuestions({platform::Answer::No});
    if (!SaveProgressWindow(program, stock, picture("progress-window.png"))) {
        return 1;
    }
    return program.ErrorBoxes().empty() ? 0 : 1;
}
