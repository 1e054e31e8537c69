// The commands on several rows at once: Delete row of a selected range, Copy, Paste and the CSV
// import, each one step, with their entries, keys, greyed states and error boxes.

#include "test_support.h"
#include "tests/document/inline_runner.h"

#include "catalogue/clipboard_text.h"
#include "catalogue/file/memory_room.h"
#include "document/CatalogueDocument.h"
#include "document/CatalogueModel.h"
#include "document/CodePage1251.h"
#include "ui/StatusLine.h"
#include "ui/WindowStepRunner.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QTableView>
#include <QTest>

#include <cstdint>
#include <functional>
#include <string>

using namespace testing_ui;
using namespace Qt::StringLiterals;

namespace {

QAction* Entry(TForm1& form, const char* name)
{
    return Control<QAction>(form, name);
}

// Selects table cells (firstCol, firstRow)..(lastCol, lastRow), the first one current, as a
// click on it and a Shift+click on the last do.
void SelectRange(TForm1& form, int firstCol, int firstRow, int lastCol, int lastRow)
{
    const TCatalogueModel& model = form.CatalogueModel();
    QItemSelectionModel* selection = Grid(form)->selectionModel();
    selection->setCurrentIndex(model.IndexOfCell(firstCol, firstRow),
                               QItemSelectionModel::ClearAndSelect);
    selection->select(
        QItemSelection(model.IndexOfCell(firstCol, firstRow), model.IndexOfCell(lastCol, lastRow)),
        QItemSelectionModel::ClearAndSelect);
}

// Five phones, the third with texts that need quotes in a copy and in a CSV file.
const std::vector<catalogue::RowTexts>& FivePhones()
{
    static const std::vector<catalogue::RowTexts> rows = {
        Row(u"сотовый"_s, u"Nokia 3310"_s, u"Nokia"_s, u"1500"_s, u"3"_s),
        Row(u"кнопочный"_s, u"Русь-2"_s, u"Телта"_s, u"700"_s, u"12"_s),
        Row(u"дисковый"_s, u"ТА \"68\";\tнов."_s, u"Красная заря"_s, u"350"_s, u"2"_s),
        Row(u"радиотелефон"_s, u"Panasonic KX"_s, u"Panasonic"_s, u"2490"_s, u"5"_s),
        Row(u"системный"_s, u"Гранит-М"_s, u"Электроника"_s, u"4100"_s, u"1"_s),
    };
    return rows;
}

QStringList FivePhonesShown(std::initializer_list<int> rows)
{
    QStringList shown;
    for (const int row : rows) {
        const catalogue::RowTexts& texts = FivePhones()[static_cast<std::size_t>(row - 1)];
        QStringList cells;
        for (const std::string& text : texts) {
            cells << platform::FromCp1251(text);
        }
        shown << cells.join(u'|');
    }
    return shown;
}

// The model rows selected in the grid, each whole.
QList<int> RowsSelected(TForm1& form)
{
    QList<int> rows;
    for (const QModelIndex& row : Grid(form)->selectionModel()->selectedRows()) {
        rows << row.row() + 1;
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Stops the step at its first advance, as "Отмена" does.
class StopAtFirstAdvance final : public catalogue::ProgressObserver
{
public:
    void Advanced(catalogue::Progress& progress) noexcept override { progress.RequestStop(); }
};

// Runs each step at once, noting how it was named and what an exit asked meanwhile does to it.
class NotingRunner final : public TStepRunner
{
public:
    void Run(const TStepName& step, OnExit onExit,
             const std::function<void(catalogue::Progress&)>& work) override
    {
        kind = step.kind;
        file = step.file;
        exit = onExit;
        catalogue::Progress progress(nullptr);
        work(progress);
    }

    TStepName::Kind kind = TStepName::Kind::Open;
    QString file;
    OnExit exit = OnExit::Finish;
};

} // namespace

class SeveralRowsTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { catalogue::MeasureMemoryRoomAsForTests(UINT64_MAX); }

    void entriesStandInTheirMenusWithTheirKeys();
    void copyAndPasteAreGreyedWithNothingToActOn();
    void deleteTakesEveryRowTheRangeTouches_data();
    void deleteTakesEveryRowTheRangeTouches();
    void deleteKeyDeletesTheRange();
    void copyKeyPutsTheRangeOnTheClipboard();
    void copyRefusedForMemoryLeavesTheClipboard();
    void pasteAddsRowsAfterTheLastAndSelectsThem();
    void badPasteAddsNothing_data();
    void badPasteAddsNothing();
    void exportThenImportIntoAnEmptyListGivesTheSameFile();
    void importRefused_data();
    void importRefused();
    void importStoppedLeavesTheTable();
};

void SeveralRowsTest::entriesStandInTheirMenusWithTheirKeys()
{
    Program program;
    TForm1& form = program.Form1();
    const auto names = [&form](const char* menu) {
        QStringList entries;
        for (QAction* action : Control<QMenu>(form, menu)->actions()) {
            entries << (action->isSeparator() ? u"-"_s
                                              : action->objectName() + u' ' + action->text());
        }
        return entries;
    };
    QCOMPARE(names("N19"), (QStringList{u"N20 Отменить"_s, u"N21 Повторить"_s, u"-"_s,
                                        u"N22 Копировать"_s, u"N23 Вставить"_s}));
    QCOMPARE(names("PopupMenu1"), (QStringList{u"N11 Изменить значение"_s, u"N12 Удалить строчку"_s,
                                               u"N22 Копировать"_s, u"N23 Вставить"_s}));
    QCOMPARE(names("N1").mid(4, 3),
             (QStringList{u"-"_s, u"N17 Экспорт в CSV..."_s, u"N24 Импорт из CSV..."_s}));
    QCOMPARE(Entry(form, "N22")->shortcuts(), QKeySequence::keyBindings(QKeySequence::Copy));
    QCOMPARE(Entry(form, "N23")->shortcuts(), QKeySequence::keyBindings(QKeySequence::Paste));
    QCOMPARE(Entry(form, "N12")->shortcuts(), QKeySequence::keyBindings(QKeySequence::Delete));
    QCOMPARE(TWindowStepRunner::Label({TStepName::Kind::Import, program.PathOf(u"склад.csv"_s)}),
             u"Импорт из склад.csv…"_s);
}

// Copy has nothing to copy without a data row; Paste nothing to paste without text on the
// clipboard. Both follow the table and the clipboard as they change.
void SeveralRowsTest::copyAndPasteAreGreyedWithNothingToActOn()
{
    Program program;
    TForm1& form = program.Form1();
    QGuiApplication::clipboard()->clear();
    QVERIFY(Entry(form, "N22")->isEnabled()); // the new list's empty row
    QVERIFY(!Entry(form, "N23")->isEnabled());
    const QString empty = program.PathOf(u"пустой.dat"_s);
    WriteFile(empty, {});
    OpenThroughButton(program, empty);
    QVERIFY(!Entry(form, "N22")->isEnabled());
    // Enabled by someone else meanwhile (the popup gives its entries back once it has closed),
    // Copy is greyed again as soon as "Правка" opens.
    Entry(form, "N22")->setEnabled(true);
    emit Control<QMenu>(form, "N19")->aboutToShow();
    QVERIFY(!Entry(form, "N22")->isEnabled());
    QGuiApplication::clipboard()->setText(u"a\tb\tc\t1\t2"_s);
    QVERIFY(Entry(form, "N23")->isEnabled());
    auto image = std::make_unique<QMimeData>();
    image->setData(u"image/png"_s, QByteArray("\x89PNG", 4));
    QGuiApplication::clipboard()->setMimeData(image.release());
    QVERIFY(!Entry(form, "N23")->isEnabled());
    QGuiApplication::clipboard()->setText(u"a\tb\tc\t1\t2"_s);
    Choose(form, "N23");
    QVERIFY(Entry(form, "N22")->isEnabled());
    QVERIFY(program.ErrorBoxes().empty());
}

void SeveralRowsTest::deleteTakesEveryRowTheRangeTouches_data()
{
    QTest::addColumn<Cell>("first");
    QTest::addColumn<Cell>("last");
    QTest::addColumn<QList<int>>("left");
    QTest::addColumn<Cell>("current");
    QTest::addColumn<QString>("step");
    QTest::newRow("rows in the middle")
        << Cell{3, 2} << Cell{1, 4} << QList<int>{1, 5} << Cell{3, 2} << u"удаление строчек"_s;
    QTest::newRow("one row, several columns") << Cell{0, 3} << Cell{4, 3} << QList<int>{1, 2, 4, 5}
                                              << Cell{0, 3} << u"удаление строчки"_s;
    QTest::newRow("up to the last row")
        << Cell{2, 5} << Cell{2, 3} << QList<int>{1, 2} << Cell{2, 2} << u"удаление строчек"_s;
    QTest::newRow("every row") << Cell{4, 1} << Cell{0, 5} << QList<int>{} << Cell{4, 0}
                               << u"удаление строчек"_s;
}

// One step takes every row the range touches: the current cell afterwards is the row after
// them (or the new last row) in its column; undone, the rows and the current cell come back,
// and redone they go again.
void SeveralRowsTest::deleteTakesEveryRowTheRangeTouches()
{
    QFETCH(Cell, first);
    QFETCH(Cell, last);
    QFETCH(QList<int>, left);
    QFETCH(Cell, current);
    QFETCH(QString, step);
    Program program;
    TForm1& form = program.Form1();
    OpenStock(program, FivePhones());
    const QStringList before = RowsShown(form);
    SelectRange(form, first.col, first.row, last.col, last.row);

    Choose(form, "N12");
    QStringList expected;
    for (const int row : left) {
        expected << FivePhonesShown({row});
    }
    QCOMPARE(RowsShown(form), expected);
    QCOMPARE(Current(form), current);
    QCOMPARE(Entry(form, "N20")->text(), u"Отменить "_s + step);
    // The status line follows: the rows counted and their stock value.
    const auto status = [&form] {
        return Control<QLabel>(form, "StatusRecords")->text() + u' ' +
               Control<QLabel>(form, "StatusValue")->text();
    };
    const auto statusOf = [](const QList<int>& rows) {
        long long value = 0;
        for (const int row : rows) {
            const catalogue::RowTexts& texts = FivePhones()[static_cast<std::size_t>(row - 1)];
            value += std::stoll(texts[3]) * std::stoll(texts[4]);
        }
        return TStatusLine::RecordsText(static_cast<int>(rows.size())) + u' ' + u"Стоимость: "_s +
               TStatusLine::Grouped(QString::number(value));
    };
    QCOMPARE(status(), statusOf(left));
    Choose(form, "N20");
    QCOMPARE(RowsShown(form), before);
    QCOMPARE(status(), statusOf({1, 2, 3, 4, 5}));
    QCOMPARE(Current(form), first);
    Choose(form, "N21");
    QCOMPARE(RowsShown(form), expected);
    QCOMPARE(Current(form), current);
    Choose(form, "N20");
    QVERIFY(!Entry(form, "N20")->isEnabled());
    QVERIFY(program.ErrorBoxes().empty());
}

void SeveralRowsTest::deleteKeyDeletesTheRange()
{
    Program program;
    TForm1& form = program.Form1();
    OpenStock(program, FivePhones());
    form.activateWindow();
    QVERIFY(WaitForKeyboard(form));
    Grid(form)->setFocus();
    QTest::mouseClick(Grid(form)->viewport(), Qt::LeftButton, {},
                      Grid(form)->visualRect(form.CatalogueModel().IndexOfCell(1, 2)).center());
    QTest::keyClick(Grid(form), Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(Grid(form), Qt::Key_Delete);
    QCOMPARE(RowsShown(form), FivePhonesShown({1, 4, 5}));
    QCOMPARE(Current(form), (Cell{1, 2}));
}

// Ctrl+C, the desktop's key, copies the whole range (not the grid's one cell): text and HTML,
// with quotes where a cell needs them. Nothing in the table changes, and no step is made.
void SeveralRowsTest::copyKeyPutsTheRangeOnTheClipboard()
{
    Program program;
    TForm1& form = program.Form1();
    const QString path = OpenStock(program, FivePhones());
    form.activateWindow();
    QVERIFY(WaitForKeyboard(form));
    Grid(form)->setFocus();
    SelectRange(form, 1, 2, 2, 3);
    QTest::keyClick(Grid(form), Qt::Key_C, Qt::ControlModifier);
    const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
    QCOMPARE(copied->text(), u"Русь-2\tТелта\n\"ТА \"\"68\"\";\tнов.\"\tКрасная заря\n"_s);
    // The HTML table as the core writes it (its own tests say how).
    const std::string html = catalogue::CopyCells(form.CatalogueTable(), {1, 2, 2, 3}).html;
    QVERIFY(!html.empty());
    QCOMPARE(copied->html(), QString::fromStdString(html));
    QCOMPARE(RowsShown(form), FivePhonesShown({1, 2, 3, 4, 5}));
    QVERIFY(!Entry(form, "N20")->isEnabled());
    QVERIFY(!form.Document().Modified());
    QVERIFY(program.ErrorBoxes().empty());
}

void SeveralRowsTest::copyRefusedForMemoryLeavesTheClipboard()
{
    Program program;
    TForm1& form = program.Form1();
    OpenStock(program, FivePhones());
    QGuiApplication::clipboard()->setText(u"as it was"_s);
    SelectRange(form, 0, 1, 4, 5);
    catalogue::MeasureMemoryRoomAsForTests(0);
    Choose(form, "N22");
    catalogue::MeasureMemoryRoomAsForTests(UINT64_MAX);
    QCOMPARE(program.ErrorBoxes().size(), std::size_t{1});
    QCOMPARE(program.ErrorBoxes()[0].text, u"Out of memory."_s);
    QCOMPARE(QGuiApplication::clipboard()->text(), u"as it was"_s);
}

// Ctrl+V adds the lines after the last row, whatever is selected, in one step (a header line
// and empty lines skipped, texts cut to 30 characters, grouped numbers as their decimal text);
// the rows added are selected, the first current.
void SeveralRowsTest::pasteAddsRowsAfterTheLastAndSelectsThem()
{
    Program program;
    TForm1& form = program.Form1();
    OpenStock(program, FivePhones());
    form.activateWindow();
    QVERIFY(WaitForKeyboard(form));
    Grid(form)->setFocus();
    SelectRange(form, 2, 1, 3, 2);
    QGuiApplication::clipboard()->setText(
        u"Тип\tНаименование\tФирма изготовитель\tЦена, руб\tКоличество\r\n"
        u"сотовый\t"_s +
        QString(40, u'Ж') +
        u"\tSiemens\t12\u00a0990\t4\r\n\r\nкнопочный\t\"Р\"\"1\"\tТелта\t-7\t$1F\r\n"_s);
    QTest::keyClick(Grid(form), Qt::Key_V, Qt::ControlModifier);
    const QStringList added = {u"сотовый|"_s + QString(30, u'Ж') + u"|Siemens|12990|4"_s,
                               u"кнопочный|Р\"1|Телта|-7|31"_s};
    QCOMPARE(RowsShown(form), FivePhonesShown({1, 2, 3, 4, 5}) + added);
    QCOMPARE(Current(form), (Cell{2, 6}));
    QCOMPARE(RowsSelected(form), (QList<int>{6, 7}));
    QCOMPARE(Entry(form, "N20")->text(), u"Отменить вставку строчек"_s);
    QVERIFY(program.ErrorBoxes().empty());
}

void SeveralRowsTest::badPasteAddsNothing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("a bad number") << u"a\tb\tc\t1\t2\na\tb\tc\t2\t3\na\tb\tc\tabc\t1\n"_s
                                  << u"Строка 3: 'abc' is not a valid integer value."_s;
    QTest::newRow("too few fields, after a header and an empty line")
        << u"Тип\tНаименование\tФирма изготовитель\tЦена, руб\tКоличество\n\na\tb\tc\t1\t2\n"
           u"a\tb\tc\n"_s
        << u"Строка 4: полей 3, нужно 5."_s;
    QTest::newRow("a fraction") << u"a\tb\tc\t12,5\t1\n"_s
                                << u"Строка 1: '12,5' is not a valid integer value."_s;
}

// The first bad line refuses the whole paste: the error box names it, nothing is added and no
// step is made.
void SeveralRowsTest::badPasteAddsNothing()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    Program program;
    TForm1& form = program.Form1();
    OpenStock(program, FivePhones());
    QGuiApplication::clipboard()->setText(text);
    Choose(form, "N23");
    QCOMPARE(program.ErrorBoxes().size(), std::size_t{1});
    QCOMPARE(program.ErrorBoxes()[0].text, message);
    QCOMPARE(RowsShown(form), FivePhonesShown({1, 2, 3, 4, 5}));
    QVERIFY(!Entry(form, "N20")->isEnabled());
}

// The export's own file, imported into the list of an empty file, gives the same table: saved,
// the same bytes as the file exported from. The rows come in as one step, selected.
void SeveralRowsTest::exportThenImportIntoAnEmptyListGivesTheSameFile()
{
    Program program;
    TForm1& form = program.Form1();
    const QString stock = OpenStock(program, FivePhones());
    const QString csv = program.PathOf(u"склад.csv"_s);
    program.ChooseFiles({csv});
    Choose(form, "N17");
    const QString empty = program.PathOf(u"пустой.dat"_s);
    WriteFile(empty, {});
    OpenThroughButton(program, empty);

    program.ChooseFiles({csv});
    Choose(form, "N24");
    QCOMPARE(RowsShown(form), FivePhonesShown({1, 2, 3, 4, 5}));
    QCOMPARE(RowsSelected(form), (QList<int>{1, 2, 3, 4, 5}));
    QCOMPARE(Entry(form, "N20")->text(), u"Отменить импорт"_s);
    Choose(form, "N5");
    QCOMPARE(FileBytes(empty), FileBytes(stock));
    QVERIFY(program.ErrorBoxes().empty());
}

void SeveralRowsTest::importRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<std::uint64_t>("memory");
    QTest::addColumn<QString>("message");
    QTest::newRow("UTF-16") << QByteArray("\xff\xfe"
                                          "a\0;\0",
                                          6)
                            << std::uint64_t{UINT64_MAX}
                            << u"Файл поставка.csv в кодировке UTF-16 не читается; сохраните "
                               u"его в UTF-8."_s;
    QTest::newRow("a short line") << QByteArray("a;b;c;1;2\r\na;b;1\r\n")
                                  << std::uint64_t{UINT64_MAX} << u"Строка 2: полей 3, нужно 5."_s;
    QTest::newRow("no memory") << QByteArray("a;b;c;1;2\r\n") << std::uint64_t{0}
                               << u"Out of memory."_s;
}

// A refused import changes nothing: the box tells why, the table and the history stay.
void SeveralRowsTest::importRefused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(std::uint64_t, memory);
    QFETCH(QString, message);
    Program program;
    TForm1& form = program.Form1();
    OpenStock(program, FivePhones());
    const QString csv = program.PathOf(u"поставка.csv"_s);
    WriteFile(csv, bytes);
    program.ChooseFiles({csv});
    catalogue::MeasureMemoryRoomAsForTests(memory);
    Choose(form, "N24");
    catalogue::MeasureMemoryRoomAsForTests(UINT64_MAX);
    QCOMPARE(program.ErrorBoxes().size(), std::size_t{1});
    QCOMPARE(program.ErrorBoxes()[0].text, message);
    QCOMPARE(RowsShown(form), FivePhonesShown({1, 2, 3, 4, 5}));
    QVERIFY(!Entry(form, "N20")->isEnabled());
}

// A stop while the file is read ("Отмена" in the progress window) leaves the table as it was
// and makes no step.
void SeveralRowsTest::importStoppedLeavesTheTable()
{
    const ScriptedDialogs dialogs;
    const QString path = dialogs.PathOf(u"склад.dat"_s);
    WriteDataFile(path, FivePhones());
    const QString csv = dialogs.PathOf(u"поставка.csv"_s);
    WriteFile(csv, "a;b;c;1;2\r\n");
    testing_document::InlineRunner runner;
    TCatalogueDocument document;
    document.Read(runner, path);
    StopAtFirstAdvance stop;
    testing_document::InlineRunner stopping(&stop);
    QVERIFY_THROWS_EXCEPTION(catalogue::Cancelled, document.Import(stopping, csv));
    QCOMPARE(document.Table().RowCount(), 6);
    QVERIFY(!document.History().CanUndo());
    // The import is the runner's long step, named after its file; an exit asked meanwhile
    // stops it, as it stops an Open.
    NotingRunner noting;
    QCOMPARE(document.Import(noting, csv), 1);
    QCOMPARE(document.Table().RowCount(), 7);
    QVERIFY(noting.kind == TStepName::Kind::Import);
    QCOMPARE(noting.file, csv);
    QVERIFY(noting.exit == TStepRunner::OnExit::Stop);
}

QTEST_MAIN(SeveralRowsTest)
#include "several_rows_test.moc"
