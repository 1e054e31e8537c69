// The grid beyond its designed commands, driven as a user drives it: the header's captions and
// borders, the popup greyed where it has no cell, the selection kept by a right click inside it,
// Ctrl+A, F2 and Return, a bad number shown where it stands, the status line cut to the window,
// and files dropped on the window.

#include "test_support.h"

#include "document/CatalogueModel.h"
#include "document/CodePage1251.h"
#include "ui/dialogs/QuestionBox.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTableView>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace testing_ui;
using namespace Qt::StringLiterals;

namespace {

QHeaderView* Header(TForm1& form)
{
    return Grid(form)->horizontalHeader();
}

// The middle of a column's caption, and a point on its right border.
QPoint Caption(TForm1& form, int column)
{
    const QHeaderView* header = Header(form);
    return {header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
            header->height() / 2};
}

QPoint Border(TForm1& form, int column)
{
    const QHeaderView* header = Header(form);
    return {header->sectionViewportPosition(column) + header->sectionSize(column) - 1,
            header->height() / 2};
}

QRect CellRect(TForm1& form, int col, int row)
{
    return Grid(form)->visualRect(form.CatalogueModel().IndexOfCell(col, row));
}

void Select(TForm1& form, int col, int row)
{
    Grid(form)->setCurrentIndex(form.CatalogueModel().IndexOfCell(col, row));
}

QWidget* Viewport(TForm1& form)
{
    return Grid(form)->viewport();
}

// A right click through the window, as the window system delivers it, so that the context
// menu event comes; returns once the popup is up.
QMenu* RightClick(TForm1& form, QPoint inViewport)
{
    auto* popup = Control<QMenu>(form, "PopupMenu1");
    QTest::mouseClick(form.windowHandle(), Qt::RightButton, {},
                      Viewport(form)->mapTo(&form, inViewport));
    if (!QTest::qWaitFor([popup] { return popup->isVisible(); }, WindowDeadlineMs)) {
        qWarning("the popup did not come");
    }
    return popup;
}

QModelIndexList Selected(TForm1& form)
{
    QModelIndexList cells = Grid(form)->selectionModel()->selectedIndexes();
    std::sort(cells.begin(), cells.end());
    return cells;
}

// A shop whose five sorts give five different orders.
const std::vector<catalogue::RowTexts>& Shop()
{
    static const std::vector<catalogue::RowTexts> rows = {
        Row(u"сотовый"_s, u"Nokia 3310"_s, u"Nokia"_s, u"1500"_s, u"3"_s),
        Row(u"кнопочный"_s, u"Русь-2"_s, u"Телта"_s, u"700"_s, u"12"_s),
        Row(u"дисковый"_s, u"ТА-68"_s, u"Красная заря"_s, u"350"_s, u"2"_s),
        Row(u"радиотелефон"_s, u"Panasonic KX"_s, u"Panasonic"_s, u"2490"_s, u"5"_s),
        Row(u"системный"_s, u"Alcatel 4019"_s, u"Alcatel"_s, u"4100"_s, u"1"_s),
    };
    return rows;
}

// Numbered rows, enough to scroll.
std::vector<catalogue::RowTexts> ManyRows(int count)
{
    std::vector<catalogue::RowTexts> rows;
    for (int i = 1; i <= count; ++i) {
        rows.push_back(Row(u"сотовый"_s, u"Модель %1"_s.arg(i), u"Nokia"_s,
                           QString::number(i * 7 % 1000), QString::number(i % 13)));
    }
    return rows;
}

// A drag of `urls` over the window and its drop; whether the window took it.
bool Drop(TForm1& form, const QList<QUrl>& urls)
{
    QMimeData data;
    data.setUrls(urls);
    const QPointF at(300, 200);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(&form, &enter);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(&form, &drop);
    // What the drop brings is done once the drop is over.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    if (enter.isAccepted() != drop.isAccepted()) {
        qWarning("the drag and its drop were answered differently");
    }
    return drop.isAccepted();
}

QUrl Local(const QString& path)
{
    return QUrl::fromLocalFile(path);
}

using Step = std::function<void(Program&)>;

} // namespace

Q_DECLARE_METATYPE(Step)

class GridGesturesTest : public QObject
{
    Q_OBJECT

private slots:
    void headerClickSortsAsItsMenuEntryDoes_data();
    void headerClickSortsAsItsMenuEntryDoes();
    void shiftClickOnACaptionIsNoSort();
    void bordersDragAndFitTheRowsInView();

    void popupEntriesNeedACellUnderThePointer_data();
    void popupEntriesNeedACellUnderThePointer();
    void menuKeyOpensThePopupOnTheCurrentCell();
    void rightClickInsideTheSelectionKeepsIt();
    void ctrlASelectsEveryDataRow();
    void editKeysAskToChangeTheCurrentCell_data();
    void editKeysAskToChangeTheCurrentCell();

    void badNumberIsMadeCurrentAndShown_data();
    void badNumberIsMadeCurrentAndShown();
    void statusLineCutsItsTextsToTheWindow();

    void droppedFiles_data();
    void droppedFiles();
    void dropDuringACommandIsRefused();
    void droppedDataFileAsksAboutUnsavedChangesFirst();
};

void GridGesturesTest::headerClickSortsAsItsMenuEntryDoes_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("step");
    QTest::newRow("Тип") << 0 << u"N8"_s << u"сортировку по типу"_s;
    QTest::newRow("Наименование") << 1 << u"N9"_s << u"сортировку по наименованию"_s;
    QTest::newRow("Фирма изготовитель") << 2 << u"N14"_s << u"сортировку по фирме-изготовителю"_s;
    QTest::newRow("Цена, руб") << 3 << u"N15"_s << u"сортировку по цене"_s;
    QTest::newRow("Количество") << 4 << u"N16"_s << u"сортировку по количеству"_s;
}

// A click on a caption is the menu's sort by that column: the same order, one step that undo
// and redo take back and do again exactly, and no arrow left in the header.
void GridGesturesTest::headerClickSortsAsItsMenuEntryDoes()
{
    QFETCH(int, column);
    QFETCH(QString, entry);
    QFETCH(QString, step);
    Program byMenu;
    OpenStock(byMenu, Shop());
    Choose(byMenu.Form1(), entry.toStdString().c_str());

    Program program;
    TForm1& form = program.Form1();
    OpenStock(program, Shop());
    Select(form, 2, 3);
    const QStringList before = RowsShown(form);
    QTest::mouseClick(Header(form)->viewport(), Qt::LeftButton, {}, Caption(form, column));
    QVERIFY(program.ErrorBoxes().empty());
    const QStringList after = RowsShown(form);
    QCOMPARE(after, RowsShown(byMenu.Form1()));
    QVERIFY(after != before);
    QVERIFY(!Header(form)->isSortIndicatorShown());
    QCOMPARE(Control<QAction>(form, "N20")->text(), u"Отменить "_s + step);

    Choose(form, "N20");
    QCOMPARE(RowsShown(form), before);
    QCOMPARE(Current(form), (Cell{2, 3}));
    QVERIFY(!Control<QAction>(form, "N20")->isEnabled());
    Choose(form, "N21");
    QCOMPARE(RowsShown(form), after);
    QVERIFY(!Control<QAction>(form, "N21")->isEnabled());
}

void GridGesturesTest::shiftClickOnACaptionIsNoSort()
{
    Program program;
    TForm1& form = program.Form1();
    OpenStock(program, Shop());
    const QStringList before = RowsShown(form);
    QTest::mouseClick(Header(form)->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      Caption(form, 3));
    QCOMPARE(RowsShown(form), before);
    QVERIFY(!Control<QAction>(form, "N20")->isEnabled());
    // And the next plain click is one again.
    QTest::mouseClick(Header(form)->viewport(), Qt::LeftButton, {}, Caption(form, 3));
    QVERIFY(RowsShown(form) != before);
}

// The designed widths at start; a border dragged moves, and a double-click on it fits the
// column to the rows in view, not to a row further down. The table is not changed by either.
void GridGesturesTest::bordersDragAndFitTheRowsInView()
{
    Program program;
    TForm1& form = program.Form1();
    std::vector<catalogue::RowTexts> rows = ManyRows(60);
    const QString wide = u"Ш"_s.repeated(20);
    const QString wider = u"Ш"_s.repeated(30);
    rows[1][1] = platform::ToCp1251(wide);
    rows[59][1] = platform::ToCp1251(wider);
    OpenStock(program, rows);
    QHeaderView* header = Header(form);
    const std::vector<int> designed = {141, 175, 188, 78, 84};
    for (int c = 0; c < 5; ++c) {
        QCOMPARE(header->sectionSize(c), designed[static_cast<std::size_t>(c)]);
    }
    const QStringList shown = RowsShown(form);

    QWidget* handles = header->viewport();
    const QPoint from = Border(form, 1);
    QTest::mousePress(handles, Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, from + QPoint(40, 0),
                     handles->mapToGlobal(from + QPoint(40, 0)), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(handles, &move);
    QTest::mouseRelease(handles, Qt::LeftButton, {}, from + QPoint(40, 0));
    QCOMPARE(header->sectionSize(1), 175 + 40);
    QCOMPARE(header->sectionSize(2), 188);
    QVERIFY(!Control<QAction>(form, "N20")->isEnabled());

    QTest::mouseDClick(handles, Qt::LeftButton, {}, Border(form, 1));
    const QFontMetrics metrics(Grid(form)->font());
    QVERIFY2(header->sectionSize(1) >= metrics.horizontalAdvance(wide),
             qPrintable(QString::number(header->sectionSize(1))));
    QVERIFY(header->sectionSize(1) < metrics.horizontalAdvance(wider));
    QCOMPARE(RowsShown(form), shown);
    QVERIFY(!Control<QAction>(form, "N20")->isEnabled());
}

void GridGesturesTest::popupEntriesNeedACellUnderThePointer_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("onACell");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("on a cell") << QByteArray("stock") << true << true;
    QTest::newRow("below the last row") << QByteArray("stock") << false << false;
    QTest::newRow("on an empty list") << QByteArray() << false << false;
}

// The popup opens wherever the right button is pressed over the rows' area, but its entries
// act only on a cell: below the last row and on an empty list they are greyed, and enabled
// again once the menu has gone.
void GridGesturesTest::popupEntriesNeedACellUnderThePointer()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, onACell);
    QFETCH(bool, enabled);
    Program program;
    TForm1& form = program.Form1();
    if (file.isEmpty()) {
        QFile empty(program.PathOf(u"пусто.dat"_s));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        OpenThroughButton(program, empty.fileName());
        QCOMPARE(form.CatalogueTable().RowCount(), 1);
    } else {
        OpenStock(program, Shop());
    }
    const QPoint at =
        onACell ? CellRect(form, 1, 2).center() : QPoint(20, Viewport(form)->height() - 5);
    QMenu* popup = RightClick(form, at);
    QVERIFY(popup->isVisible());
    for (const char* entry : {"N11", "N12"}) {
        QCOMPARE(Control<QAction>(form, entry)->isEnabled(), enabled);
    }
    popup->hide();
    for (const char* entry : {"N11", "N12"}) {
        QVERIFY(Control<QAction>(form, entry)->isEnabled());
    }
}

// The Menu key opens the popup on the current cell, its entries enabled while there is a data
// row to act on.
void GridGesturesTest::menuKeyOpensThePopupOnTheCurrentCell()
{
    for (const bool empty : {false, true}) {
        Program program;
        TForm1& form = program.Form1();
        if (empty) {
            QFile file(program.PathOf(u"пусто.dat"_s));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.close();
            OpenThroughButton(program, file.fileName());
        } else {
            OpenStock(program, Shop());
            Select(form, 2, 4);
        }
        auto* popup = Control<QMenu>(form, "PopupMenu1");
        QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(1, 1),
                              Grid(form)->mapToGlobal(QPoint(1, 1)));
        QApplication::sendEvent(Grid(form), &key);
        QTRY_VERIFY_WITH_TIMEOUT(popup->isVisible(), WindowDeadlineMs);
        QCOMPARE(Control<QAction>(form, "N11")->isEnabled(), !empty);
        QCOMPARE(Control<QAction>(form, "N12")->isEnabled(), !empty);
        if (!empty) {
            QVERIFY(popup->geometry().contains(
                Viewport(form)->mapToGlobal(CellRect(form, 2, 4).center())));
        }
        popup->hide();
    }
}

// Inside the selected range a right click keeps the range and its current cell; outside it
// picks its cell alone, as ever.
void GridGesturesTest::rightClickInsideTheSelectionKeepsIt()
{
    Program program;
    TForm1& form = program.Form1();
    OpenStock(program, Shop());
    QTest::mouseClick(Viewport(form), Qt::LeftButton, {}, CellRect(form, 1, 1).center());
    QTest::mouseClick(Viewport(form), Qt::LeftButton, Qt::ShiftModifier,
                      CellRect(form, 2, 3).center());
    const QModelIndexList range = Selected(form);
    QCOMPARE(range.size(), 6);
    const Cell current = Current(form);
    QCOMPARE(current, (Cell{2, 3}));

    RightClick(form, CellRect(form, 1, 2).center())->hide();
    QCOMPARE(Selected(form), range);
    QCOMPARE(Current(form), current);

    RightClick(form, CellRect(form, 4, 5).center())->hide();
    QCOMPARE(Selected(form), QModelIndexList{form.CatalogueModel().IndexOfCell(4, 5)});
    QCOMPARE(Current(form), (Cell{4, 5}));
}

void GridGesturesTest::ctrlASelectsEveryDataRow()
{
    Program program;
    TForm1& form = program.Form1();
    OpenStock(program, Shop());
    Select(form, 3, 2);
    Grid(form)->setFocus();
    QTest::keyClick(Grid(form), Qt::Key_A, Qt::ControlModifier);
    const QModelIndexList all = Selected(form);
    QCOMPARE(all.size(), 5 * 5);
    QCOMPARE(all.front(), form.CatalogueModel().IndexOfCell(0, 1));
    QCOMPARE(all.back(), form.CatalogueModel().IndexOfCell(4, 5));
    QCOMPARE(Current(form), (Cell{3, 2}));
    QCOMPARE(RowsShown(form).size(), 5);
}

void GridGesturesTest::editKeysAskToChangeTheCurrentCell_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::newRow("F2") << int(Qt::Key_F2) << Qt::KeyboardModifiers();
    QTest::newRow("Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers();
    QTest::newRow("Enter") << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier);
}

// As a double-click on the cell: "Изменить" with the cell's text, the answer written there as
// one step.
void GridGesturesTest::editKeysAskToChangeTheCurrentCell()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    Program program;
    TForm1& form = program.Form1();
    OpenStock(program, Shop());
    Select(form, 1, 2);
    Grid(form)->setFocus();
    const QStringList before = RowsShown(form);
    program.Answer({u"Русь-3"_s});
    QTest::keyClick(Grid(form), static_cast<Qt::Key>(key), modifiers);
    QCOMPARE(program.AskedPrompts().size(), 1u);
    QCOMPARE(program.AskedPrompts()[0].caption, u"Изменить"_s);
    QCOMPARE(program.AskedPrompts()[0].defaultText, u"Русь-2"_s);
    QCOMPARE(RowsShown(form)[1], u"кнопочный|Русь-3|Телта|700|12"_s);
    QCOMPARE(Current(form), (Cell{1, 2}));
    Choose(form, "N20");
    QCOMPARE(RowsShown(form), before);
    Choose(form, "N21");
    QCOMPARE(RowsShown(form)[1], u"кнопочный|Русь-3|Телта|700|12"_s);
}

void GridGesturesTest::badNumberIsMadeCurrentAndShown_data()
{
    QTest::addColumn<Step>("command");
    QTest::addColumn<int>("column");
    QTest::newRow("Сахранить, a price")
        << Step([](Program& p) { Click(p.Form1(), "Button3"); }) << 3;
    QTest::newRow("Сахранить, a quantity")
        << Step([](Program& p) { Click(p.Form1(), "Button3"); }) << 4;
    QTest::newRow("Сортировать по цене") << Step([](Program& p) { Choose(p.Form1(), "N15"); }) << 3;
    QTest::newRow("a click on Количество") << Step([](Program& p) {
        QTest::mouseClick(Header(p.Form1())->viewport(), Qt::LeftButton, {}, Caption(p.Form1(), 4));
    }) << 4;
}

// A number that stops a save or a sort, far down the list: the message is as ever, and the
// cell becomes current and scrolls into view.
void GridGesturesTest::badNumberIsMadeCurrentAndShown()
{
    QFETCH(Step, command);
    QFETCH(int, column);
    Program program;
    TForm1& form = program.Form1();
    const QString path = OpenStock(program, ManyRows(300));
    Select(form, column, 250);
    program.Answer({u"дорого"_s});
    Choose(form, "N11");
    Select(form, 0, 1);
    Grid(form)->scrollToTop();
    const QByteArray before = FileBytes(path);

    command(program);
    QCOMPARE(program.ErrorBoxes().size(), 1u);
    QCOMPARE(program.ErrorBoxes()[0].text, u"'дорого' is not a valid integer value."_s);
    const catalogue::Table& table = form.CatalogueTable();
    QCOMPARE(Current(form), (Cell{column, table.Row()}));
    QCOMPARE(platform::FromCp1251(table.Cells(column, table.Row())), u"дорого"_s);
    QVERIFY(Viewport(form)->rect().intersects(CellRect(form, column, table.Row())));
    QCOMPARE(FileBytes(path), before);
}

// A search of a file with a long name says so in a text longer than the window is wide: the
// text is cut with "…", whole in the label, and the window keeps its width.
void GridGesturesTest::statusLineCutsItsTextsToTheWindow()
{
    Program program;
    TForm1& form = program.Form1();
    const QString path = program.PathOf(u"a"_s.repeated(150) + u".dat"_s);
    WriteDataFile(path, Shop());
    OpenThroughButton(program, path);
    const int width = form.width();
    Click(form, "Button5");
    Control<QCheckBox>(program.Form2(), "CheckBox3")->setChecked(true);
    Control<QLineEdit>(program.Form2(), "Edit3")->setText(u"Nokia"_s);
    Click(program.Form2(), "Button1");
    QVERIFY(program.ErrorBoxes().empty());
    QCoreApplication::processEvents();
    auto* message = Control<QLabel>(form, "StatusMessage");
    QCOMPARE(message->text(), u"Найдено: 1 в "_s + QFileInfo(path).fileName());
    QCOMPARE(form.width(), width);
    QCOMPARE(form.centralWidget()->width(), 700);
    QVERIFY(message->width() < message->fontMetrics().horizontalAdvance(message->text()));
    for (const char* name : {"StatusRecords", "StatusValue"}) {
        auto* label = Control<QLabel>(form, name);
        QVERIFY2(label->width() >= label->sizeHint().width(), name);
    }
}

void GridGesturesTest::droppedFiles_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<Step>("meanwhile");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<bool>("opens");
    const Step nothing = [](Program&) {};
    QTest::newRow(".dat") << QStringList{u"склад.dat"_s} << nothing << true << true;
    QTest::newRow(".DAT") << QStringList{u"СКЛАД.DAT"_s} << nothing << true << true;
    QTest::newRow(".csv, for the import")
        << QStringList{u"прайс.csv"_s} << nothing << true << false;
    QTest::newRow(".Csv, for the import")
        << QStringList{u"прайс.Csv"_s} << nothing << true << false;
    QTest::newRow("another kind") << QStringList{u"склад.txt"_s} << nothing << false << false;
    QTest::newRow("no extension") << QStringList{u"dat"_s} << nothing << false << false;
    QTest::newRow("two files") << QStringList{u"склад.dat"_s, u"ещё.dat"_s} << nothing << false
                               << false;
    QTest::newRow("a page, not a file")
        << QStringList{u"http://example.org/склад.dat"_s} << nothing << false << false;
    QTest::newRow("while the search window is open")
        << QStringList{u"склад.dat"_s} << Step([](Program& p) { Click(p.Form1(), "Button5"); })
        << false << false;
}

// One local file ending ".dat" opens as "Открыть" opens one; one ending ".csv" is imported as
// "Импорт из CSV..." imports one, its rows after the last; anything else, or a drop while the
// window takes no input, is refused and changes nothing.
void GridGesturesTest::droppedFiles()
{
    QFETCH(QStringList, names);
    QFETCH(Step, meanwhile);
    QFETCH(bool, taken);
    QFETCH(bool, opens);
    Program program;
    TForm1& form = program.Form1();
    QList<QUrl> urls;
    for (const QString& name : names) {
        if (name.startsWith(u"http"_s)) {
            urls << QUrl(name);
            continue;
        }
        if (name.endsWith(u".csv"_s, Qt::CaseInsensitive)) {
            QFile csv(program.PathOf(name));
            QVERIFY(csv.open(QIODevice::WriteOnly));
            csv.write(u"сотовый;S65;Siemens;990;4\r\n"_s.toUtf8());
        } else {
            WriteDataFile(program.PathOf(name), Shop());
        }
        urls << Local(program.PathOf(name));
    }
    meanwhile(program);
    // Over the grid and the buttons the drop is the window's: none of them takes drops.
    for (QWidget* child : form.centralWidget()->findChildren<QWidget*>()) {
        QVERIFY2(!child->acceptDrops(), qPrintable(child->objectName()));
    }
    QCOMPARE(Drop(form, urls), taken);
    QVERIFY(program.ErrorBoxes().empty());
    QCOMPARE(program.FileDialogsShown(), 0);
    if (opens) {
        QCOMPARE(form.DataFileName(), program.PathOf(names.front()));
        QCOMPARE(form.windowTitle(), u"Кловерин <"_s + program.PathOf(names.front()) + u">"_s);
        QCOMPARE(RowsShown(form).size(), 5);
    } else if (taken) {
        QVERIFY(form.DataFileName().isEmpty());
        QCOMPARE(RowsShown(form), (QStringList{u"||||"_s, u"сотовый|S65|Siemens|990|4"_s}));
    } else {
        QVERIFY(form.DataFileName().isEmpty());
        QCOMPARE(RowsShown(form), QStringList{u"||||"_s});
    }
}

// A drop while a command is still asking its questions (here "Изменить") is refused: the
// command goes on alone, and the file is not opened after it either.
void GridGesturesTest::dropDuringACommandIsRefused()
{
    Program program;
    TForm1& form = program.Form1();
    const QString path = program.PathOf(u"склад.dat"_s);
    WriteDataFile(path, Shop());
    OpenStock(program, ThreePhones());
    const QString opened = form.DataFileName();
    Select(form, 1, 1);
    bool taken = true;
    const auto prompt = program.Answerers().inputBox;
    program.Answerers().inputBox = [&](const QString& caption, const QString& text,
                                       const QString& defaultText) {
        taken = Drop(form, {Local(path)});
        return prompt(caption, text, defaultText);
    };
    program.Answer({u"S65"_s});
    Choose(form, "N11");
    QCoreApplication::processEvents();
    QVERIFY(!taken);
    QCOMPARE(form.DataFileName(), opened);
    QCOMPARE(RowsShown(form)[0], u"сотовый|S65|Nokia|1500|3"_s);
}

// A drop that opens a file asks first about the changes not saved, as "Открыть" does: "Отмена"
// keeps the list; a modal box up meanwhile refuses the drop.
void GridGesturesTest::droppedDataFileAsksAboutUnsavedChangesFirst()
{
    Program program;
    TForm1& form = program.Form1();
    const QString path = program.PathOf(u"склад.dat"_s);
    WriteDataFile(path, Shop());
    program.Answer({u"сотовый"_s, u"S65"_s, u"Siemens"_s, u"990"_s, u"4"_s});
    Click(form, "Button1");
    const QStringList changed = RowsShown(form);

    {
        QDialog modal(&form);
        modal.setModal(true);
        modal.show();
        QVERIFY(!Drop(form, {Local(path)}));
    }
    QVERIFY(program.QuestionsAsked().empty());

    program.AnswerQuestions({platform::Answer::Cancel});
    QVERIFY(Drop(form, {Local(path)}));
    QCOMPARE(program.QuestionsAsked().size(), 1u);
    QCOMPARE(program.QuestionsAsked()[0].text, u"Сохранить изменения?"_s);
    QCOMPARE(RowsShown(form), changed);

    program.AnswerQuestions({platform::Answer::No});
    QVERIFY(Drop(form, {Local(path)}));
    QCOMPARE(form.DataFileName(), path);
    QCOMPARE(RowsShown(form).size(), 5);
}

QTEST_MAIN(GridGesturesTest)
#include "grid_gestures_test.moc"
