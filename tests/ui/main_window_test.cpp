// The main window driven through its controls: its design, and each command's main path and
// failures.

#include "test_support.h"

#include "catalogue/file/redo_copy.h"
#include "document/CatalogueModel.h"
#include "document/CodePage1251.h"
#include "ui/LongOperation.h"
#include "ui/dialogs/ErrorBox.h"
#include "ui/dialogs/QuestionBox.h"
#include "ui/platform/StandardKeys.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHeaderView>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionHeader>
#include <QTableView>
#include <QTest>

#include <future>
#include <memory>
#include <utility>

#include <sys/stat.h>

using namespace testing_ui;
using namespace Qt::StringLiterals;

namespace {

// The five captions joined by "|", the form in which HeaderShown and RowsShown give a row, so a
// whole row compares as one string. A row of five empty texts reads "||||".
const QString Header = QStringLiteral("Тип|Наименование|Фирма изготовитель|Цена, руб|Количество");

// The cell of the grid at table row `row`, as the user sees it.
QRect CellRect(TForm1& form, int col, int row)
{
    // Table coordinates go column first, and table row 0 is the header, so the first phone is
    // table row 1 but model row 0. The rectangle is relative to the grid's viewport, not to the
    // window; callers that click through the window map it first.
    return Grid(form)->visualRect(form.CatalogueModel().IndexOfCell(col, row));
}

// The plain click has to come first: an item view takes a double click as a mere press unless the
// cell was already the one last pressed. Both go to the viewport, which is where an item view
// receives its mouse events.
void DoubleClickCell(TForm1& form, int col, int row)
{
    QWidget* viewport = Grid(form)->viewport();
    const QPoint at = CellRect(form, col, row).center();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
}

// The bytes as hexadecimal digits, two to a byte, so that files are compared byte for byte and a
// failed comparison prints something readable.
QString File(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QString::fromLatin1(file.readAll().toHex());
}

} // namespace

// Qt Test runs each private slot as one test, and a slot with a companion named with the suffix
// _data once per row of that companion's table. Each test builds its own Program, so windows,
// folder and prepared answers are not shared. The usual course is to queue the answers for
// prompts, questions and file dialogs, drive a control, then compare the rows, the title, the
// current file and the boxes shown. Answers must be queued before the command runs, since the
// command asks for them while it is running.
class MainWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void exitDuringAStepWaitsForIt_data();
    void exitDuringAStepWaitsForIt();
    void startsWithTheTitleHeaderAndOneEmptyRow();
    void isLaidOutAsDesigned();
    void hasEveryMenuEntry_data();
    void hasEveryMenuEntry();
    void gridShowsTheTableAsDesigned();
    void everyCaptionReadsWhole();

    void addCancelledFiveTimesAppendsTheDefaults();
    void addCutsTextsAndWritesNumbersInDecimal();
    void addWithABadNumberChangesNothing_data();
    void addWithABadNumberChangesNothing();

    void createAsksAgainWhileTheFileExists();
    void openLoadsTheFileAndShowsItsName();
    void openCancelledShowsTheCurrentName();
    void openThatFailsBeforeReadingChangesNothing_data();
    void openThatFailsBeforeReadingChangesNothing();
    void openOfAShortFileShowsTheRowsReadBeforeTheError();
    void openRefreshesTheViewOnce();
    void openFinishesAnInterruptedSaveAndSaysSoOnce();

    void saveWritesTheFileAndSetsTheTitle();
    void saveFailuresLeaveTheTitle();
    void saveAsCancelledDoesNothing();
    void saveAsSetsTheNameAndSaves();

    void doubleClickChangesTheClickedCell();
    void rightClickPicksItsCellForThePopupMenu();
    void rightClickThenDeleteRemovesTheRowClicked();
    void deleteRowRemovesTheCurrentRow();
    void currentCellIsTheTablesCurrentCell();

    void sortEntriesSortByTheirColumn_data();
    void sortEntriesSortByTheirColumn();
    void sortThatFailsShowsThePartlySortedTable();

    void exitEndsTheProgramWithoutAQuestion();

    void standardKeysRunTheirEntries_data();
    void standardKeysRunTheirEntries();
    void keysAreDeadWhileTheSearchWindowIsOpen();
};

void MainWindowTest::startsWithTheTitleHeaderAndOneEmptyRow()
{
    Program program;
    QCOMPARE(program.Form1().windowTitle(), u"Кловерин"_s);
    QCOMPARE(HeaderShown(program.Form1()), Header);
    // One row of empty texts is not the same as no rows: a table whose rows are all deleted gives
    // an empty list instead.
    QCOMPARE(RowsShown(program.Form1()), QStringList{u"||||"_s});
    QVERIFY(program.Form1().DataFileName().isEmpty());
    QVERIFY(!program.Form2().isVisible());
    // The search window took the main window's font when the main window first showed.
    QCOMPARE(program.Form2().font(), program.Form1().font());
}

void MainWindowTest::isLaidOutAsDesigned()
{
    Program program;
    TForm1& form = program.Form1();
    QCOMPARE(form.centralWidget()->size(), QSize(700, 406));
    QCOMPARE(form.pos(), QPoint(204, 107));
    // Equal minimum and maximum sizes are what keep the user from resizing the window; the fixed
    // button positions below rely on that.
    QCOMPARE(form.minimumSize(), form.maximumSize());
    // The size is set in pixels rather than points, so the text keeps its proportion to the fixed
    // geometry whatever the screen's resolution.
    QCOMPARE(form.font().pixelSize(), 13);
    QVERIFY(form.font().bold());
    // One font that draws Cyrillic, never a look-alike that lacks it.
    QVERIFY(form.font().family() != u"Comic Neue"_s);
    // QFontInfo reports the font really used for drawing, while form.font() only holds what was
    // asked for; the writing systems have to be those of the former.
    QVERIFY(QFontDatabase::writingSystems(QFontInfo(form.font()).family())
                .contains(QFontDatabase::Cyrillic));

    struct Designed
    {
        const char* name;
        QRect geometry;
        QString caption;
    };
    // The array is in tab order, not from left to right: Button5 sits at the far right (x = 592)
    // but is reached third, before Button4 at 232 and Button1 at 336. Reordering the entries
    // changes what the loop below checks.
    const Designed buttons[] = {
        {"Button2", {8, 376, 105, 25}, u"Создать"_s},
        {"Button3", {120, 376, 105, 25}, u"Сахранить"_s},
        {"Button5", {592, 376, 97, 25}, u"Поиск"_s},
        {"Button4", {232, 376, 99, 25}, u"Открыть"_s},
        {"Button1", {336, 376, 97, 25}, u"Добавить"_s},
    };
    QCOMPARE(Grid(form)->geometry(), QRect(8, 8, 684, 364));
    QWidget* previous = Grid(form);
    for (const Designed& d : buttons) {
        auto* button = Control<QPushButton>(form, d.name);
        QCOMPARE(button->geometry(), d.geometry);
        QCOMPARE(button->text(), d.caption);
        QCOMPARE(button->font(), form.font());
        // Tab order: the grid, then the buttons in the order above.
        QWidget* next = previous->nextInFocusChain();
        // The focus chain links every widget of the window, including those that never take the
        // focus, so these are stepped over to find where Tab would really land.
        while (next->focusPolicy() == Qt::NoFocus) {
            next = next->nextInFocusChain();
        }
        QCOMPARE(next, static_cast<QWidget*>(button));
        previous = button;
    }
}

void MainWindowTest::hasEveryMenuEntry_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("caption");
    // Each row is the object that holds the entry, the entry's name and its caption. A submenu
    // appears twice under one name: "N1" is an action of MainMenu1 and then the menu that owns
    // "N3". The two are told apart by type, since the owner is looked up as a QWidget and the
    // entry among QActions.
    const char* rows[][3] = {
        {"MainMenu1", "N1", "Главное"},
        {"N1", "N3", "Создать"},
        {"N1", "N4", "Открыть"},
        {"N1", "N5", "Сохранить"},
        {"N1", "N13", "Сохранить как..."},
        {"N1", "N17", "Экспорт в CSV..."},
        {"N1", "N18", "Печать..."},
        {"N1", "N6", "Выход"},
        {"MainMenu1", "N19", "Правка"},
        {"N19", "N20", "Отменить"},
        {"N19", "N21", "Повторить"},
        {"MainMenu1", "N2", "Дополнительно"},
        {"N2", "N7", "Поиск"},
        {"N2", "N10", "Сортировать по ..."},
        {"N10", "N8", "Типу"},
        {"N10", "N9", "Наименованию"},
        {"N10", "N14", "Фирме-изготовителю"},
        {"N10", "N15", "Цене"},
        {"N10", "N16", "Количеству"},
        {"PopupMenu1", "N11", "Изменить значение"},
        {"PopupMenu1", "N12", "Удалить строчку"},
    };
    for (const auto& row : rows) {
        // The entry's name is the row's tag, so a failure names the entry; it occurs once in this
        // column, which keeps the tags distinct. The texts are UTF-8 char literals and need
        // fromUtf8 for their Cyrillic.
        QTest::newRow(row[1]) << QString::fromUtf8(row[0]) << QString::fromUtf8(row[1])
                              << QString::fromUtf8(row[2]);
    }
}

// Only the owner's own actions are searched, not those of its submenus, so an entry that exists
// but hangs in another menu fails here too.
void MainWindowTest::hasEveryMenuEntry()
{
    QFETCH(QString, menu);
    QFETCH(QString, entry);
    QFETCH(QString, caption);
    Program program;
    QWidget* owner = program.Form1().findChild<QWidget*>(menu);
    QVERIFY(owner != nullptr);
    QAction* action = nullptr;
    for (QAction* a : owner->actions()) {
        if (a->objectName() == entry) {
            action = a;
        }
    }
    // Must stay ahead of the caption check, which dereferences the action. QVERIFY2 leaves the
    // function on failure, with a text that names both the entry and the menu.
    QVERIFY2(action != nullptr, qPrintable(entry + u" is not in "_s + menu));
    QCOMPARE(action->text(), caption);
}

void MainWindowTest::everyCaptionReadsWhole()
{
    Program program;
    TForm1& form = program.Form1();
    // Where the designed font is missing the condensed sans-serif stands in, and it is the
    // font that draws (not one the font configuration puts in its place).
    const QStringList families = QFontDatabase::families();
    // Applies only where the first font is missing and the second is installed. On other machines
    // the family itself is not fixed here, but the check that it is the family drawn still holds.
    if (!families.contains(u"Comic Sans MS"_s) && families.contains(u"DejaVu Sans Condensed"_s)) {
        QCOMPARE(form.font().family(), u"DejaVu Sans Condensed"_s);
    }
    QCOMPARE(QFontInfo(form.font()).family(), form.font().family());

    // Each header caption within its column's label room, each button caption within its
    // button: nothing is cut.
    QHeaderView* header = Grid(form)->horizontalHeader();
    // The room is what the style leaves for the label inside the section, not the section's full
    // width, so margins count against the caption. initFrom gives the option the header's own font
    // metrics and state; the rectangle and the text have to be set by hand.
    for (int column = 0; column < header->count(); ++column) {
        QStyleOptionHeader option;
        option.initFrom(header);
        option.rect = QRect(0, 0, header->sectionSize(column), header->height());
        option.text = form.CatalogueModel().headerData(column, Qt::Horizontal).toString();
        const QRect room = header->style()->subElementRect(QStyle::SE_HeaderLabel, &option, header);
        QVERIFY2(header->fontMetrics().horizontalAdvance(option.text) <= room.width(),
                 qPrintable(option.text));
    }
    // findChildren searches the whole window by type, so a button added later is measured as well,
    // without being listed here.
    for (QPushButton* button : form.findChildren<QPushButton*>()) {
        QStyleOptionButton option;
        option.initFrom(button);
        const QRect room =
            button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        QVERIFY2(button->fontMetrics().horizontalAdvance(button->text()) <= room.width(),
                 qPrintable(button->text()));
    }
}

void MainWindowTest::gridShowsTheTableAsDesigned()
{
    Program program;
    QTableView* grid = Grid(program.Form1());
    QVERIFY(!grid->verticalHeader()->isVisible());
    // Fixed rows cannot be dragged to another height, even if the vertical header were shown.
    QCOMPARE(grid->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    QCOMPARE(grid->rowHeight(0), 24);
    QCOMPARE(grid->horizontalHeader()->height(), 24);
    // The widths add up to 666 of the grid's 684 pixels, so the five columns fit side by side with
    // 18 to spare. Widening one column by more than that would push the last one out of view.
    const int widths[] = {141, 175, 188, 78, 84};
    for (int c = 0; c < 5; ++c) {
        QCOMPARE(grid->columnWidth(c), widths[c]);
    }
    QVERIFY(grid->showGrid());
    // Editing in place is ruled out twice, by the view here and by the model's flags below. A
    // cell's text changes through a prompt instead, as doubleClickChangesTheClickedCell shows.
    QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(grid->selectionMode(), QAbstractItemView::ContiguousSelection);
    QVERIFY(
        !(program.Form1().CatalogueModel().flags(grid->model()->index(0, 0)) & Qt::ItemIsEditable));
}

void MainWindowTest::addCancelledFiveTimesAppendsTheDefaults()
{
    Program program;
    // An empty entry stands for Cancel, one for each of the five prompts. Cancel does not abandon
    // the command: the default text of that prompt is taken as if it had been entered.
    program.Answer({{}, {}, {}, {}, {}});
    Click(program.Form1(), "Button1");
    QVERIFY(program.ErrorBoxes().empty());
    const QString caption = u"Добавление записи"_s;
    // Prompt and default text, in the order asked, which is also the order of the table's columns.
    const std::vector<std::pair<QString, QString>> expected = {
        {u"Введите тип телефона: (кнопочный, дисковый, системный, радиотелефон, сотовый"_s,
         u"кнопочный"_s},
        {u"Введите наименование телефона"_s, u"Samsung N456"_s},
        {u"Введите наименование фирмы-изготовителя"_s, u"Samsung"_s},
        {u"Цену телефона"_s, u"1"_s},
        {u"Введите количество телефонов на складе"_s, u"1"_s},
    };
    // The sizes are compared first because the loop indexes both lists; a mismatch ends the test
    // here instead of reading past the shorter one.
    QCOMPARE(program.AskedPrompts().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        QCOMPARE(program.AskedPrompts()[i].caption, caption);
        QCOMPARE(program.AskedPrompts()[i].prompt, expected[i].first);
        QCOMPARE(program.AskedPrompts()[i].defaultText, expected[i].second);
    }
    // The initial empty row stays; the entry comes after it. The title does not change.
    QCOMPARE(RowsShown(program.Form1()),
             (QStringList{u"||||"_s, u"кнопочный|Samsung N456|Samsung|1|1"_s}));
    QCOMPARE(program.Form1().windowTitle(), u"Кловерин"_s);
}

void MainWindowTest::addCutsTextsAndWritesNumbersInDecimal()
{
    Program program;
    // Forty Cyrillic letters are kept to thirty. The limit counts letters: each of these takes two
    // bytes in UTF-8, so a limit of thirty bytes would leave only fifteen.
    const QString forty = u"Ф"_s.repeated(40);
    // The numbers are parsed and written back in decimal: leading blanks, the plus sign and the
    // zeros go, so "  +007" becomes 7, and "0x1F" is read as hexadecimal, 1 * 16 + 15 = 31.
    program.Answer({forty, u"Model"_s, u"Maker"_s, u"  +007"_s, u"0x1F"_s});
    Click(program.Form1(), "Button1");
    QVERIFY(program.ErrorBoxes().empty());
    // The last row is the one added; the initial empty row still stands before it.
    QCOMPARE(RowsShown(program.Form1()).last(), u"Ф"_s.repeated(30) + u"|Model|Maker|7|31"_s);
}

void MainWindowTest::addWithABadNumberChangesNothing_data()
{
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<int>("promptsAsked");
    QTest::addColumn<QString>("message");
    // A bad price ends the command before the quantity is asked.
    QTest::newRow("price") << u"дорого"_s << u"1"_s << 4
                           << u"'дорого' is not a valid integer value."_s;
    // A trailing blank makes the text invalid, although leading blanks are accepted, as
    // addCutsTextsAndWritesNumbersInDecimal shows. The message quotes the text with its blank.
    QTest::newRow("quantity") << u"5"_s << u"12 "_s << 5
                              << u"'12 ' is not a valid integer value."_s;
}

void MainWindowTest::addWithABadNumberChangesNothing()
{
    QFETCH(QString, price);
    QFETCH(QString, quantity);
    QFETCH(int, promptsAsked);
    QFETCH(QString, message);
    Program program;
    // The three texts are cancelled and so take their defaults. With a bad price the fifth answer
    // is never used, which the count of four prompts shows.
    program.Answer({{}, {}, {}, price, quantity});
    Click(program.Form1(), "Button1");
    QCOMPARE(static_cast<int>(program.AskedPrompts().size()), promptsAsked);
    QCOMPARE(program.ErrorBoxes().size(), 1u);
    QCOMPARE(program.ErrorBoxes()[0].text, message);
    QCOMPARE(program.ErrorBoxes()[0].caption, platform::ApplicationTitle());
    // The three texts had been accepted before the number failed, yet no part of the entry is in
    // the table: a row is added complete or not at all.
    QCOMPARE(RowsShown(program.Form1()), QStringList{u"||||"_s});
}

void MainWindowTest::createAsksAgainWhileTheFileExists()
{
    Program program;
    // Two of the names typed below must be taken beforehand, the default among them, for the
    // prompt to come back twice.
    WriteDataFile(program.PathOf(u"newfile.dat"_s), ThreePhones());
    WriteDataFile(program.PathOf(u"склад.dat"_s), ThreePhones());
    // The added entry makes an unsaved change, so that Create has something to ask about before it
    // replaces the table.
    program.Answer({{}, {}, {}, {}, {}});
    Click(program.Form1(), "Button1");
    // The default as it stands (a file has it), another existing name, then a new one.
    program.AnswerQuestions({platform::Answer::No});
    program.Answer({u"newfile.dat"_s, u"склад.dat"_s, u"новый.dat"_s});
    Choose(program.Form1(), "N3");
    QVERIFY(program.ErrorBoxes().empty());
    // Five prompts from the Add command and three from Create: two names refused because their
    // files exist, and the third accepted.
    QCOMPARE(program.AskedPrompts().size(), 5u + 3u);
    const Asked& asked = program.AskedPrompts().back();
    QCOMPARE(asked.caption, u"Создание файла"_s);
    QCOMPARE(asked.prompt, u"Введите имя нового файла"_s);
    // The repeated prompt offers the original default again, not the name that was just refused.
    QCOMPARE(asked.defaultText, u"newfile.dat"_s);
    QCOMPARE(program.Form1().DataFileName(), u"новый.dat"_s);
    QCOMPARE(program.Form1().windowTitle(), u"Кловерин <новый.dat>"_s);
    QCOMPARE(RowsShown(program.Form1()), QStringList{u"||||"_s});
    // No file is written until the next save.
    QVERIFY(!QFile::exists(program.PathOf(u"новый.dat"_s)));
}

void MainWindowTest::openLoadsTheFileAndShowsItsName()
{
    Program program;
    // OpenStock gives back the full path, and that path, not the bare file name, becomes the
    // current name and appears in the title.
    const QString path = OpenStock(program, ThreePhones());
    QVERIFY(program.ErrorBoxes().empty());
    QCOMPARE(RowsShown(program.Form1()),
             (QStringList{u"сотовый|Nokia 3310|Nokia|1500|3"_s, u"кнопочный|Русь-2|Телта|700|12"_s,
                          u"радиотелефон|Panasonic KX|Panasonic|90|1"_s}));
    QCOMPARE(program.Form1().DataFileName(), path);
    QCOMPARE(program.Form1().windowTitle(), u"Кловерин <"_s + path + u">"_s);
    // No override cursor is left on the application once the file has loaded.
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

void MainWindowTest::openCancelledShowsTheCurrentName()
{
    Program program;
    // One file dialog that is cancelled.
    program.ChooseFiles({{}});
    Choose(program.Form1(), "N4");
    QCOMPARE(program.FileDialogsShown(), 1);
    // Cancel still rewrites the title from the current name. With no name yet this gives empty
    // brackets, unlike the bare title the program starts with.
    QCOMPARE(program.Form1().windowTitle(), u"Кловерин <>"_s);
    QCOMPARE(RowsShown(program.Form1()), QStringList{u"||||"_s});

    // Create makes this name the current one through its prompt, with no file dialog involved.
    program.Answer({u"мой.dat"_s});
    Click(program.Form1(), "Button2");
    // A foreign title is set first so that the check below proves Cancel writes the title again,
    // and does not merely leave it alone.
    program.Form1().setWindowTitle(u"something else"_s);
    program.ChooseFiles({{}});
    Click(program.Form1(), "Button4");
    QCOMPARE(program.Form1().windowTitle(), u"Кловерин <мой.dat>"_s);
    QVERIFY(program.ErrorBoxes().empty());
}

void MainWindowTest::openThatFailsBeforeReadingChangesNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    // The names are relative to the test's folder. A missing file and a missing folder give
    // different messages: the first is "File not found.", the second "Invalid filename.", as for a
    // path that cannot be resolved.
    QTest::newRow("no such file") << u"нет такого.dat"_s << u"File not found."_s;
    QTest::newRow("a folder") << u"папка.dat"_s << u"File access denied."_s;
    QTest::newRow("a FIFO") << u"fifo.dat"_s << u"File access denied."_s;
    QTest::newRow("a loop of links") << u"loop.dat"_s << u"Invalid filename."_s;
    QTest::newRow("no such folder") << u"нет/a.dat"_s << u"Invalid filename."_s;
}

// An Open that fails before it read a record leaves the table, the current file and the title
// as they were, so that the next save goes to the file the title names, not to the one that
// failed.
void MainWindowTest::openThatFailsBeforeReadingChangesNothing()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    Program program;
    // A good file is opened first, so that there are rows, a name and a title that a failed Open
    // could damage.
    const QString old = OpenStock(program, ThreePhones());
    // The folder, the FIFO and the link are made for every data row, though each row opens only
    // one name at most among them.
    QVERIFY(QDir(program.Folder()).mkdir(u"папка.dat"_s));
    // The owner may read and write the FIFO, so it is refused for its kind and not for its
    // permissions. An ordinary blocking open of a FIFO for reading would wait for a writer that
    // never comes, and the test would hang.
    QCOMPARE(::mkfifo(QFile::encodeName(program.PathOf(u"fifo.dat"_s)).constData(), 0600), 0);
    // The link's target is its own name in the same folder, so following it never ends and the
    // system gives up with an error.
    QVERIFY(QFile::link(u"loop.dat"_s, program.PathOf(u"loop.dat"_s)));
    const QString title = program.Form1().windowTitle();
    const QStringList rows = RowsShown(program.Form1());

    const QString failing = program.PathOf(name);
    OpenThroughButton(program, failing);
    QCOMPARE(program.ErrorBoxes().size(), 1u);
    QCOMPARE(program.ErrorBoxes()[0].text, message);
    // The busy cursor must be gone before the error box appears, not after it is closed, or the
    // user would face the box under a waiting cursor.
    QVERIFY(!program.BusyCursorUnderErrorBox());
    QCOMPARE(program.Form1().DataFileName(), old);
    QCOMPARE(program.Form1().windowTitle(), title);
    QCOMPARE(RowsShown(program.Form1()), rows);

    // The next save writes the rows back to where they came from, and nothing else.
    const QFileInfo before(failing);
    Click(program.Form1(), "Button3");
    // The count includes the box from the failed Open, so one means the save itself raised none.
    QCOMPARE(program.ErrorBoxes().size(), 1u);
    QCOMPARE(program.Form1().windowTitle(), title);
    QCOMPARE(QFileInfo(failing).exists(), before.exists());
    QCOMPARE(QFileInfo(failing).isDir(), before.isDir());
}

void MainWindowTest::openOfAShortFileShowsTheRowsReadBeforeTheError()
{
    Program program;
    const QString path = program.PathOf(u"short.dat"_s);
    WriteDataFile(path, ThreePhones());
    QFile file(path);
    // A record takes 104 bytes, so 218 bytes hold two whole records and the first 10 bytes of the
    // third.
    QVERIFY(file.resize(2 * 104 + 10));
    OpenThroughButton(program, path);
    QCOMPARE(program.ErrorBoxes().size(), 1u);
    QCOMPARE(program.ErrorBoxes()[0].text, u"Read beyond end of file."_s);
    // Two records, and the row raised for the third before its read came back short.
    const QStringList rows = RowsShown(program.Form1());
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[1], u"кнопочный|Русь-2|Телта|700|12"_s);
    // The view's model is asked as well, because it has to learn of the partly read table even
    // though the command ended in an error.
    QCOMPARE(Grid(program.Form1())->model()->rowCount(), 3);
    // The table holds part of that file now: the title names it, and a save goes there.
    QCOMPARE(program.Form1().DataFileName(), path);
    QCOMPARE(program.Form1().windowTitle(), u"Кловерин <"_s + path + u">"_s);
}

void MainWindowTest::openRefreshesTheViewOnce()
{
    Program program;
    const QString path = program.PathOf(u"big.dat"_s);
    // Enough rows that telling the view about each one separately would show up clearly in the
    // counts below.
    std::vector<catalogue::RowTexts> rows(1000, ThreePhones()[1]);
    WriteDataFile(path, rows);
    // The spies are attached before the Open and see all that it tells the view: one reset stands
    // for the thousand rows, with no signals per row or per cell.
    QSignalSpy resets(&program.Form1().CatalogueModel(), &QAbstractItemModel::modelReset);
    QSignalSpy inserts(&program.Form1().CatalogueModel(), &QAbstractItemModel::rowsInserted);
    QSignalSpy changes(&program.Form1().CatalogueModel(), &QAbstractItemModel::dataChanged);
    OpenThroughButton(program, path);
    QCOMPARE(resets.count(), 1);
    QCOMPARE(inserts.count(), 0);
    QCOMPARE(changes.count(), 0);
    QCOMPARE(Grid(program.Form1())->model()->rowCount(), 1000);
}

// An in-place save cut short leaves the new content whole in its redo copy beside the file: the
// next Open finishes the save, shows the new content and says so, once.
void MainWindowTest::openFinishesAnInterruptedSaveAndSaysSoOnce()
{
    Program program;
    const QString path = program.PathOf(u"склад.dat"_s);
    WriteDataFile(path, ThreePhones());
    const std::filesystem::path file = QFile::encodeName(path).toStdString();
    // The keyword is needed because a function of the same name hides the type. The redo copy's
    // path is worked out from the file's path together with this status, so the file must already
    // exist.
    struct stat st
    {};
    QCOMPARE(::stat(file.c_str(), &st), 0);
    const QString redo = QFile::decodeName(catalogue::detail::BesideRedoPath(file, st).c_str());
    // The redo copy holds one row and the file three, so the rows shown later tell which of the
    // two contents was used.
    WriteDataFile(redo, {ThreePhones()[1]});
    QVERIFY(QFile::setPermissions(redo, QFile::ReadOwner | QFile::WriteOwner));
    // Read now, because finishing the save removes the redo copy; afterwards the file itself must
    // hold exactly these bytes.
    const QByteArray newer = FileBytes(redo);

    OpenThroughButton(program, path);
    QVERIFY(program.ErrorBoxes().empty());
    QCOMPARE(program.InformationBoxes().size(), 1u);
    QCOMPARE(program.InformationBoxes()[0].caption, platform::ApplicationTitle());
    QCOMPARE(program.InformationBoxes()[0].text,
             u"Сохранение файла "_s + path + u" было прервано и завершено."_s);
    QCOMPARE(RowsShown(program.Form1()), QStringList{u"кнопочный|Русь-2|Телта|700|12"_s});
    QCOMPARE(FileBytes(path), newer);
    QVERIFY(!QFile::exists(redo));

    // Opening again finds no redo copy, so nothing is finished or announced; the count stays at
    // the one box from the first time.
    OpenThroughButton(program, path);
    QCOMPARE(program.InformationBoxes().size(), 1u);
}

void MainWindowTest::saveWritesTheFileAndSetsTheTitle()
{
    Program program;
    const QString source = program.PathOf(u"source.dat"_s);
    const QString copy = program.PathOf(u"copy.dat"_s);
    WriteDataFile(source, ThreePhones());
    // Two dialogs in a row: the first path answers Open, the second Save as.
    program.ChooseFiles({source, copy});
    Click(program.Form1(), "Button4");
    Choose(program.Form1(), "N13");
    QVERIFY(program.ErrorBoxes().empty());
    // Loading and saving untouched rows must reproduce the file byte for byte, not just the same
    // texts.
    QCOMPARE(File(copy), File(source));
    QCOMPARE(program.Form1().windowTitle(), u"Кловерин <"_s + copy + u">"_s);

    // "Сохранить" in the menu saves like the button.
    program.Answer({u"Другой"_s});
    // Column 0 of table row 1, the kind of the first phone, takes the new text.
    DoubleClickCell(program.Form1(), 0, 1);
    Choose(program.Form1(), "N5");
    QVERIFY(program.ErrorBoxes().empty());
    // The source file is reused to hold the expected content: it is written with the changed first
    // row and the other two as they were, then compared with what the menu entry saved.
    WriteDataFile(source, {Row(u"Другой"_s, u"Nokia 3310"_s, u"Nokia"_s, u"1500"_s, u"3"_s),
                           ThreePhones()[1], ThreePhones()[2]});
    QCOMPARE(File(copy), File(source));

    // A name typed at the Create prompt is relative to the working directory.
    program.Answer({u"относительно.dat"_s, {}, {}, {}, {}, {}});
    Click(program.Form1(), "Button2");
    Click(program.Form1(), "Button1");
    // Create leaves an initial empty row at table row 1, with the added entry after it. The empty
    // row has no price and would make the save fail, so it is deleted first.
    program.Form1().CatalogueTable().SetCurrent(0, 1);
    Choose(program.Form1(), "N12");
    Click(program.Form1(), "Button3");
    QVERIFY(program.ErrorBoxes().empty());
    // One record remains, hence 104 bytes.
    QCOMPARE(QFileInfo(program.PathOf(u"относительно.dat"_s)).size(), 104);
    QCOMPARE(program.Form1().windowTitle(), u"Кловерин <относительно.dat>"_s);
}

void MainWindowTest::saveFailuresLeaveTheTitle()
{
    Program program;
    // No name yet.
    Click(program.Form1(), "Button3");
    QCOMPARE(program.ErrorBoxes().size(), 1u);
    QCOMPARE(program.ErrorBoxes()[0].text, u"Invalid filename."_s);
    QCOMPARE(program.Form1().windowTitle(), u"Кловерин"_s);

    // The initial empty row has no price.
    program.Form1().Document().SetFileName(u"stock.dat"_s);
    Click(program.Form1(), "Button3");
    QCOMPARE(program.ErrorBoxes().size(), 2u);
    QCOMPARE(program.ErrorBoxes()[1].text, u"'' is not a valid integer value."_s);
    QCOMPARE(program.Form1().windowTitle(), u"Кловерин"_s);
    // The bad number stops the save without leaving an empty or partial file under the new name.
    QVERIFY(!QFile::exists(program.PathOf(u"stock.dat"_s)));
}

void MainWindowTest::saveAsCancelledDoesNothing()
{
    Program program;
    program.ChooseFiles({{}});
    Choose(program.Form1(), "N13");
    // Shows that the dialog was really reached, so that the checks after it speak of a cancelled
    // command and not of one that never ran.
    QCOMPARE(program.FileDialogsShown(), 1);
    QVERIFY(program.ErrorBoxes().empty());
    QVERIFY(program.Form1().DataFileName().isEmpty());
    QCOMPARE(program.Form1().windowTitle(), u"Кловерин"_s);
}

void MainWindowTest::saveAsSetsTheNameAndSaves()
{
    Program program;
    // The entry with its defaults could be saved; the initial empty row ahead of it is what makes
    // the first attempt fail.
    program.Answer({{}, {}, {}, {}, {}});
    Click(program.Form1(), "Button1");
    const QString path = program.PathOf(u"как.dat"_s);
    // The save fails on the empty first row: the current file and the title stay.
    program.ChooseFiles({path});
    Choose(program.Form1(), "N13");
    QCOMPARE(program.ErrorBoxes().size(), 1u);
    // The chosen name becomes current only once the save has succeeded; otherwise a later plain
    // save would go to a file that was never written.
    QVERIFY(program.Form1().DataFileName().isEmpty());
    QCOMPARE(program.Form1().windowTitle(), u"Кловерин"_s);

    // Model row 0 is the initial empty row. Selecting it through the view makes it the table's
    // current row, which the delete then removes.
    Grid(program.Form1())->setCurrentIndex(Grid(program.Form1())->model()->index(0, 0));
    Choose(program.Form1(), "N12");
    program.ChooseFiles({path});
    Choose(program.Form1(), "N13");
    // Still the one box from the first attempt: the second save went through, with a single record
    // of 104 bytes.
    QCOMPARE(program.ErrorBoxes().size(), 1u);
    QCOMPARE(QFileInfo(path).size(), 104);
    QCOMPARE(program.Form1().windowTitle(), u"Кловерин <"_s + path + u">"_s);
}

void MainWindowTest::doubleClickChangesTheClickedCell()
{
    Program program;
    OpenStock(program, ThreePhones());

    program.Answer({u"Эриксон"_s});
    // Column 2 of table row 2 is the maker of the second phone, so the prompt must offer "Телта".
    DoubleClickCell(program.Form1(), 2, 2);
    QCOMPARE(program.AskedPrompts().size(), 1u);
    QCOMPARE(program.AskedPrompts()[0].caption, u"Изменить"_s);
    QCOMPARE(program.AskedPrompts()[0].prompt, u"Введите новое значение"_s);
    QCOMPARE(program.AskedPrompts()[0].defaultText, u"Телта"_s);
    QCOMPARE(RowsShown(program.Form1())[1], u"кнопочный|Русь-2|Эриксон|700|12"_s);

    // Cancel writes the text back unchanged; a number column takes any text.
    program.Answer({{}, u"много"_s});
    DoubleClickCell(program.Form1(), 0, 3);
    DoubleClickCell(program.Form1(), 4, 1);
    QCOMPARE(RowsShown(program.Form1())[2], u"радиотелефон|Panasonic KX|Panasonic|90|1"_s);
    QCOMPARE(RowsShown(program.Form1())[0], u"сотовый|Nokia 3310|Nokia|1500|много"_s);
    QVERIFY(program.ErrorBoxes().empty());
}

void MainWindowTest::rightClickPicksItsCellForThePopupMenu()
{
    Program program;
    OpenStock(program, ThreePhones());
    TForm1& form = program.Form1();
    // Another cell is made current first, so that the right click has to move it.
    QTest::mouseClick(Grid(form)->viewport(), Qt::LeftButton, {}, CellRect(form, 1, 1).center());

    auto* popup = Control<QMenu>(form, "PopupMenu1");
    // Through the window, as the window system delivers it, so the context menu event comes.
    const auto rightClick = [&](const QPoint& at) {
        QTest::mouseClick(form.windowHandle(), Qt::RightButton, {}, at);
        QTRY_VERIFY_WITH_TIMEOUT(popup->isVisible(), WindowDeadlineMs);
        popup->hide();
    };
    rightClick(Grid(form)->viewport()->mapTo(&form, CellRect(form, 3, 3).center()));
    QCOMPARE(form.CatalogueTable().Col(), 3);
    QCOMPARE(form.CatalogueTable().Row(), 3);
    QCOMPARE(Grid(form)->currentIndex(), form.CatalogueModel().IndexOfCell(3, 3));

    // Over the header row and below the last row the current cell stays.
    QTest::mouseClick(form.windowHandle(), Qt::RightButton, {},
                      Grid(form)->horizontalHeader()->mapTo(&form, QPoint(20, 10)));
    // Three rows of 24 pixels fill the top 72 of the viewport, so a point 5 pixels above its lower
    // edge is over no cell.
    rightClick(
        Grid(form)->viewport()->mapTo(&form, QPoint(20, Grid(form)->viewport()->height() - 5)));
    QCOMPARE(form.CatalogueTable().Col(), 3);
    QCOMPARE(form.CatalogueTable().Row(), 3);

    // The change acts on the cell the right click picked, the price of the third phone, which is
    // why "90" is offered.
    program.Answer({u"95"_s});
    Choose(form, "N11");
    QCOMPARE(program.AskedPrompts().back().defaultText, u"90"_s);
    QCOMPARE(RowsShown(form)[2], u"радиотелефон|Panasonic KX|Panasonic|95|1"_s);
    QVERIFY(program.ErrorBoxes().empty());
}

void MainWindowTest::rightClickThenDeleteRemovesTheRowClicked()
{
    Program program;
    OpenStock(program, ThreePhones());
    TForm1& form = program.Form1();
    // Row 2 is made current while row 3 will be right-clicked, so a delete that went by the old
    // current cell would remove the wrong phone and show in the result.
    QTest::mouseClick(Grid(form)->viewport(), Qt::LeftButton, {}, CellRect(form, 0, 2).center());
    auto* popup = Control<QMenu>(form, "PopupMenu1");
    QTest::mouseClick(form.windowHandle(), Qt::RightButton, {},
                      Grid(form)->viewport()->mapTo(&form, CellRect(form, 1, 3).center()));
    QTRY_VERIFY_WITH_TIMEOUT(popup->isVisible(), WindowDeadlineMs);
    // Triggers the popup's second action, the delete, from the popup itself and not by name, while
    // the menu is open as it would be for the user.
    popup->actions().at(1)->trigger();
    popup->hide();
    QCOMPARE(RowsShown(form), (QStringList{u"сотовый|Nokia 3310|Nokia|1500|3"_s,
                                           u"кнопочный|Русь-2|Телта|700|12"_s}));
}

void MainWindowTest::deleteRowRemovesTheCurrentRow()
{
    Program program;
    OpenStock(program, ThreePhones());
    TForm1& form = program.Form1();

    QTest::mouseClick(Grid(form)->viewport(), Qt::LeftButton, {}, CellRect(form, 2, 1).center());
    Choose(form, "N12");
    QCOMPARE(RowsShown(form), (QStringList{u"кнопочный|Русь-2|Телта|700|12"_s,
                                           u"радиотелефон|Panasonic KX|Panasonic|90|1"_s}));
    // Deleting the last row moves the current cell to the new last row.
    QTest::mouseClick(Grid(form)->viewport(), Qt::LeftButton, {}, CellRect(form, 2, 2).center());
    Choose(form, "N12");
    // The column is kept and only the row moves: from column 2, row 2 to column 2, row 1.
    QCOMPARE(Grid(form)->currentIndex(), form.CatalogueModel().IndexOfCell(2, 1));
    Choose(form, "N12");
    // Every row can be deleted; unlike at the start, no empty row is put in place of the last one.
    QCOMPARE(RowsShown(form), QStringList{});
    // With the header row alone there is nothing to delete or change, and no question.
    Choose(form, "N12");
    Choose(form, "N11");
    QVERIFY(program.AskedPrompts().empty());
    QCOMPARE(HeaderShown(form), Header);
    // An entry added now becomes the current row.
    program.Answer({{}, {}, {}, {}, {}});
    Click(form, "Button1");
    QCOMPARE(RowsShown(form), QStringList{u"кнопочный|Samsung N456|Samsung|1|1"_s});
    // Column 2 has outlasted the time without rows, and the row is 1, the first below the header.
    QCOMPARE(Grid(form)->currentIndex(), form.CatalogueModel().IndexOfCell(2, 1));
    QVERIFY(program.ErrorBoxes().empty());
}

void MainWindowTest::currentCellIsTheTablesCurrentCell()
{
    Program program;
    OpenStock(program, ThreePhones());
    TForm1& form = program.Form1();

    // From the view to the table: the mouse and the keyboard.
    QTest::mouseClick(Grid(form)->viewport(), Qt::LeftButton, {}, CellRect(form, 4, 2).center());
    QCOMPARE(form.CatalogueTable().Col(), 4);
    QCOMPARE(form.CatalogueTable().Row(), 2);
    // From row 2 the key leads to row 1; a second press stays there, since row 0 is the header and
    // no cell of the view.
    QTest::keyClick(Grid(form), Qt::Key_Up);
    QCOMPARE(form.CatalogueTable().Row(), 1);
    // The header cannot be reached.
    QTest::keyClick(Grid(form), Qt::Key_Up);
    QCOMPARE(form.CatalogueTable().Row(), 1);

    // From the table to the view: a command that moves the current cell shows it moved.
    form.CatalogueTable().SetCurrent(3, 3);
    Choose(form, "N12");
    QCOMPARE(Grid(form)->currentIndex(), form.CatalogueModel().IndexOfCell(3, 2));
    QVERIFY(Grid(form)->selectionModel()->isSelected(Grid(form)->currentIndex()));
}

void MainWindowTest::sortEntriesSortByTheirColumn_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QStringList>("column");
    // The column of each entry after the sort, top to bottom.
    QTest::newRow("N8 kind") << u"N8"_s
                             << QStringList{u"кнопочный"_s, u"радиотелефон"_s, u"сотовый"_s};
    // Latin letters sort before Cyrillic ones, so "Русь-2" comes last here and "Телта" in the next
    // entry.
    QTest::newRow("N9 model") << u"N9"_s
                              << QStringList{u"Nokia 3310"_s, u"Panasonic KX"_s, u"Русь-2"_s};
    QTest::newRow("N14 maker") << u"N14"_s << QStringList{u"Nokia"_s, u"Panasonic"_s, u"Телта"_s};
    // Prices and quantities are ordered as numbers. As texts "1500" would come before "700" and
    // "90", and "12" before "3".
    QTest::newRow("N15 price") << u"N15"_s << QStringList{u"90"_s, u"700"_s, u"1500"_s};
    QTest::newRow("N16 quantity") << u"N16"_s << QStringList{u"1"_s, u"3"_s, u"12"_s};
}

void MainWindowTest::sortEntriesSortByTheirColumn()
{
    QFETCH(QString, entry);
    QFETCH(QStringList, column);
    Program program;
    OpenStock(program, ThreePhones());
    const QString title = program.Form1().windowTitle();
    Choose(program.Form1(), entry.toLatin1().constData());
    QVERIFY(program.ErrorBoxes().empty());
    // The position in this list is the table column each entry sorts by, so N15 gives 3, the
    // price.
    const int c = QStringList{u"N8"_s, u"N9"_s, u"N14"_s, u"N15"_s, u"N16"_s}.indexOf(entry);
    QStringList shown;
    for (const QString& row : RowsShown(program.Form1())) {
        // The rows come as joined texts; splitting them at the separator works because none of the
        // phones' texts contains it.
        shown << row.split(u'|')[c];
    }
    QCOMPARE(shown, column);
    // Sorting does not touch the title or the file name in it.
    QCOMPARE(program.Form1().windowTitle(), title);
}

void MainWindowTest::sortThatFailsShowsThePartlySortedTable()
{
    Program program;
    OpenStock(program, {Row(u"a"_s, u"a"_s, u"a"_s, u"30"_s, u"1"_s),
                        Row(u"b"_s, u"b"_s, u"b"_s, u"20"_s, u"1"_s),
                        Row(u"c"_s, u"c"_s, u"c"_s, u"10"_s, u"1"_s),
                        Row(u"d"_s, u"d"_s, u"d"_s, u"5"_s, u"1"_s)});
    TForm1& form = program.Form1();
    // The bad price enters through the Change command, which takes any text; Add would have
    // refused it.
    form.CatalogueTable().SetCurrent(3, 4);
    program.Answer({u"пять"_s});
    Choose(form, "N11");
    Choose(form, "N15");
    QCOMPARE(program.ErrorBoxes().size(), 1u);
    QCOMPARE(program.ErrorBoxes()[0].text, u"'пять' is not a valid integer value."_s);
    // The first pass has carried the largest of the rows before the bad one down to it.
    QStringList prices;
    for (const QString& row : RowsShown(form)) {
        prices << row.split(u'|')[3];
    }
    // The pass compares neighbours: 30 is swapped with 20, then with 10, and the next comparison
    // meets "пять" and fails. The swaps already made are kept, giving 20, 10, 30 and the bad row,
    // and the view must show them.
    QCOMPARE(prices, (QStringList{u"20"_s, u"10"_s, u"30"_s, u"пять"_s}));
}

void MainWindowTest::exitDuringAStepWaitsForIt_data()
{
    // The command whose step the exit comes during; whether by Ctrl+Q in the progress window
    // rather than the window's close; whether the step finishes (a save) or stops (an open).
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("byKeys");
    QTest::addColumn<bool>("finishes");
    QTest::newRow("Сохранить, the close") << u"N5"_s << false << true;
    QTest::newRow("Сохранить, Ctrl+Q") << u"N5"_s << true << true;
    QTest::newRow("Открыть, the close") << u"N4"_s << false << false;
    QTest::newRow("Открыть, Ctrl+Q") << u"N4"_s << true << false;
}

// The close or Ctrl+Q during a step is not lost: a save finishes and the program then ends,
// its changes saved; an open stops, as by "Отмена", and the program asks about the change
// that remains ("Нет") and ends.
void MainWindowTest::exitDuringAStepWaitsForIt()
{
    QFETCH(QString, command);
    QFETCH(bool, byKeys);
    QFETCH(bool, finishes);
    Program program;
    TForm1& form = program.Form1();
    const QString path = OpenStock(program, ThreePhones());
    form.CatalogueTable().SetCurrent(0, 1);
    // Deleting a row leaves an unsaved change: something for the save to write, or for Open and
    // the exit to ask about.
    Choose(form, "N12");
    // Used by Open only; when the command is a save, this path and the two answers below are left
    // over. For Open, the first No lets it drop the change, the second lets the exit do so.
    program.ChooseFiles({path});
    program.AnswerQuestions({platform::Answer::No, platform::Answer::No});

    // The step's worker waits for the test, which asks for the exit meanwhile.
    std::promise<void> started;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    bool held = false;
    LongOperation::WorkerStarts = [&] {
        // Only the first worker is held. A later one passes straight through, as setting the same
        // promise a second time would throw.
        if (!std::exchange(held, true)) {
            started.set_value();
            released.wait();
        }
    };
    // With no delay the progress window is there at once, and Ctrl+Q has a modal window to be
    // pressed in.
    LongOperation::ProgressWindowDelay = std::chrono::milliseconds(0);
    // The outer call runs when the event loop starts. It queues the inner one and then runs the
    // command, which does not return until its step is over; the inner call is therefore served by
    // the events handled during the step. Called after Choose, the exit would come too late;
    // called before, there would be no step to interrupt.
    QTimer::singleShot(0, &form, [&] {
        QTimer::singleShot(0, &form, [&] {
            // Holds the interface thread until the worker has begun, so the exit falls inside the
            // step and not just ahead of it.
            started.get_future().wait();
            if (byKeys) {
                QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Q, Qt::ControlModifier);
            } else {
                form.close();
            }
            // Comes after the exit request, never before: a worker released earlier might finish
            // first, and the test would prove nothing.
            release.set_value();
        });
        Choose(form, command.toLatin1().constData());
    });
    // If the program does not end by itself, exit code 1 makes the check for 0 below fail instead
    // of leaving the test hanging.
    QTimer::singleShot(WindowDeadlineMs, qApp, [] { QCoreApplication::exit(1); });
    const int ended = QApplication::exec();
    // Both settings are static and would reach later tests, and the hook refers to locals of this
    // function. They are put back before the first check, because a failed check returns at once.
    LongOperation::WorkerStarts = {};
    LongOperation::ProgressWindowDelay = std::chrono::milliseconds(500);
    QCOMPARE(ended, 0);
    QVERIFY(!form.isVisible());
    QVERIFY(program.ErrorBoxes().empty());
    // Three phones less the one deleted, saved; or the file as it was, after the Open's own
    // question and the exit's.
    QCOMPARE(QFileInfo(path).size(), finishes ? 2 * 104 : 3 * 104);
    QCOMPARE(program.QuestionsAsked().size(), finishes ? 0U : 2U);
}

void MainWindowTest::exitEndsTheProgramWithoutAQuestion()
{
    Program program;
    OpenStock(program, ThreePhones());
    bool ended = false;
    // Queued so that it runs inside the loop; a request to quit made before exec has no loop to
    // end.
    QTimer::singleShot(0, &program.Form1(), [&] { Choose(program.Form1(), "N6"); });
    QTimer::singleShot(60000, qApp, [] { QCoreApplication::exit(1); }); // a deadline only
    // True only for exit code 0, the program's own end; the deadline gives 1.
    ended = QApplication::exec() == 0;
    QVERIFY(ended);
    QVERIFY(!program.Form1().isVisible());
    QVERIFY(program.ErrorBoxes().empty());
    // The table has not changed since it was opened, so there is nothing to ask about.
    QVERIFY(program.QuestionsAsked().empty());
}

void MainWindowTest::standardKeysRunTheirEntries_data()
{
    // The keys pressed, the standard key whose combinations the entry must carry, and the entry
    // itself. The enumerations travel as int and are cast back in the test.
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("standardKey");
    QTest::addColumn<QString>("entry");
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    QTest::newRow("Ctrl+N Create") << int(Qt::Key_N) << ctrl << int(QKeySequence::New) << u"N3"_s;
    QTest::newRow("Ctrl+O Open") << int(Qt::Key_O) << ctrl << int(QKeySequence::Open) << u"N4"_s;
    QTest::newRow("Ctrl+S Save") << int(Qt::Key_S) << ctrl << int(QKeySequence::Save) << u"N5"_s;
    QTest::newRow("Ctrl+Shift+S Save as")
        << int(Qt::Key_S) << (ctrl | Qt::ShiftModifier) << int(QKeySequence::SaveAs) << u"N13"_s;
    QTest::newRow("Ctrl+F Search") << int(Qt::Key_F) << ctrl << int(QKeySequence::Find) << u"N7"_s;
    QTest::newRow("Ctrl+Q Exit") << int(Qt::Key_Q) << ctrl << int(QKeySequence::Quit) << u"N6"_s;
}

// Each key, pressed in the main window with the grid focused, runs its menu entry once and
// the command behind it does its work.
void MainWindowTest::standardKeysRunTheirEntries()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, standardKey);
    QFETCH(QString, entry);
    Program program;
    TForm1& form = program.Form1();
    const QString copy = program.PathOf(u"копия.dat"_s);
    const QString path = OpenStock(program, ThreePhones());
    form.activateWindow();
    // Shortcuts are served only in the active window, so the keys would go nowhere if pressed too
    // early.
    QVERIFY(QTest::qWaitForWindowActive(&form, WindowDeadlineMs));
    Grid(form)->setFocus();
    // The rows are already in memory. With the file gone, its presence after Ctrl+S can only come
    // from that save.
    QFile::remove(path);
    // Clears what opening the file recorded, so that the counts below, such as one dialog for
    // Open, belong to the key alone.
    program.ForgetWhatWasShown();

    auto* action = Control<QAction>(form, entry.toStdString());
    // The desktop's own keys, or the usual ones where its scheme has none.
    QCOMPARE(action->shortcuts(),
             platform::StandardKeys(static_cast<QKeySequence::StandardKey>(standardKey)));
    // Whatever else the desktop's list holds, the usual combination must be in it, since that is
    // the one pressed below.
    QVERIFY(action->shortcuts().contains(QKeySequence(key | modifiers.toInt())));
    QSignalSpy triggered(action, &QAction::triggered);
    // Prepared for all entries alike, though each uses at most one: the name answers Create, the
    // path answers Save as. Open gets a cancelled dialog, so its three rows stay.
    program.Answer({u"новый.dat"_s});
    program.ChooseFiles({entry == u"N4"_s ? std::optional<QString>() : copy});
    // Inside the running loop, as a user presses it; Exit ends that loop.
    QTimer::singleShot(0, &form, [&] {
        QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key), modifiers);
        // Queued behind the key press. If the command was Exit, the loop has ended with 0 before
        // this fires; after the other entries it ends the loop with 2. The code thus tells whether
        // the program ended by itself.
        QTimer::singleShot(0, &form, [] { QCoreApplication::exit(2); });
    });
    // Bound to the form, so it lapses when the form is destroyed and cannot end the loop of a
    // later test.
    QTimer::singleShot(60000, &form, [] { QCoreApplication::exit(1); }); // a deadline only
    const int ended = QApplication::exec();
    // One run for one press: a combination assigned to two actions would be ambiguous and run
    // neither, which gives 0.
    QCOMPARE(triggered.count(), 1);
    QVERIFY(program.ErrorBoxes().empty());

    if (entry == u"N3"_s) {
        QCOMPARE(form.windowTitle(), u"Кловерин <новый.dat>"_s);
        QCOMPARE(RowsShown(form), QStringList{u"||||"_s});
    } else if (entry == u"N4"_s) {
        QCOMPARE(program.FileDialogsShown(), 1);
        QCOMPARE(RowsShown(form).size(), 3);
    } else if (entry == u"N5"_s) {
        // The file another program removed is written anew.
        QCOMPARE(QFileInfo(path).size(), 3 * 104);
    } else if (entry == u"N13"_s) {
        QCOMPARE(QFileInfo(copy).size(), 3 * 104);
        QCOMPARE(form.DataFileName(), copy);
    } else if (entry == u"N7"_s) {
        // The search window is still open when the loop ends, and the main window is disabled
        // behind it.
        QVERIFY(program.Form2().isVisible());
        QVERIFY(!form.isEnabled());
    }
    QCOMPARE(ended, entry == u"N6"_s ? 0 : 2);
    QCOMPARE(form.isVisible(), entry != u"N6"_s);
}

// Behind the search window the main window takes no keys: none of its shortcuts runs,
// whichever window the keys are pressed in, until the search window is gone.
void MainWindowTest::keysAreDeadWhileTheSearchWindowIsOpen()
{
    Program program;
    TForm1& form = program.Form1();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form, WindowDeadlineMs));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(program.Form2().isVisible());
    // The keys below must find the search window already holding the keyboard, or they would test
    // the moment before it took over.
    QVERIFY(WaitForKeyboard(program.Form2()));

    // Held by pointer because a QSignalSpy is a QObject and can be neither copied nor moved into
    // the vector.
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (const char* entry : {"N3", "N4", "N5", "N13", "N6", "N7"}) {
        spies.push_back(
            std::make_unique<QSignalSpy>(Control<QAction>(form, entry), &QAction::triggered));
    }
    const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {
        {Qt::Key_N, Qt::ControlModifier}, {Qt::Key_O, Qt::ControlModifier},
        {Qt::Key_S, Qt::ControlModifier}, {Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier},
        {Qt::Key_F, Qt::ControlModifier}, {Qt::Key_Q, Qt::ControlModifier},
    };
    // Six combinations in each of three places, 18 presses in all: the search window, the main
    // window itself and its grid. Sending them straight to the main window's widgets covers keys
    // that do not arrive through the focus.
    for (QWidget* target : {static_cast<QWidget*>(&program.Form2()), static_cast<QWidget*>(&form),
                            static_cast<QWidget*>(Grid(form))}) {
        for (const auto& [key, modifiers] : keys) {
            QTest::keyClick(target, key, modifiers);
        }
    }
    for (const auto& spy : spies) {
        QCOMPARE(spy->count(), 0);
    }
    QVERIFY(program.AskedPrompts().empty());
    QCOMPARE(program.FileDialogsShown(), 0);
    QVERIFY(program.ErrorBoxes().empty());
    QVERIFY(form.isVisible());
    QVERIFY(program.Form2().isVisible());
    QVERIFY(!form.isEnabled());

    // Once the search window has gone, the keys work again.
    Click(program.Form2(), "Button2");
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form, WindowDeadlineMs));
    // A cancelled dialog is enough: that it was shown, counted from 0 to 1, proves the shortcut
    // ran.
    program.ChooseFiles({{}});
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(program.FileDialogsShown(), 1);
}

// Creates the application object and runs the slots in the order they are declared. The class is
// defined in a source file rather than a header, so its generated meta-object code has to be
// included after it.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
