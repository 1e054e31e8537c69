// The main window's status line: what it says after each command, read from its labels as the
// user and the accessibility tree see them; and the grid's tooltips on cut texts.

#include "test_support.h"

#include "catalogue/stock_value.h"
#include "document/TableCommands.h"
#include "ui/StatusLine.h"
#include "ui/StockValue.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

#include <QAccessible>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QToolTip>

using namespace testing_ui;
using namespace Qt::StringLiterals;

namespace {

// The separator the Russian locale groups digits by: a no-break space.
const QString Gap = QString(QChar(0x00A0));

// A text as the tests write it, '_' for the separator.
QString G(QString text)
{
    // Every '_' is replaced, so an expected text cannot hold a real underscore. The parameter is
    // this function's own copy, so the caller's text stays as it was.
    return text.replace(u'_', Gap);
}

// Finds a label by its object name and gives an empty text when it is hidden, so a hidden label
// and a blank one read the same. isVisibleTo leaves out whether the form itself is on screen.
QString Label(TForm1& form, const char* name)
{
    QLabel* label = Control<QLabel>(form, name);
    return label->isVisibleTo(&form) ? label->text() : QString();
}

// The status line as one text: message | modified | records | value.
QString StatusShown(TForm1& form)
{
    // Empty parts keep their separators, so each part stays in its place: with no message and no
    // change mark the text begins " |  | ".
    return QStringList{Label(form, "StatusMessage"), Label(form, "StatusModified"),
                       Label(form, "StatusRecords"), Label(form, "StatusValue")}
        .join(u" | "_s);
}

// Searches by the second column alone. The search window lives as long as the Program, so the
// other columns are unticked and blanked too; otherwise an earlier search's conditions could stay
// in force.
void SearchModel(Program& program, const QString& text)
{
    Click(program.Form1(), "Button5");
    for (int k = 1; k <= catalogue::ColumnCount; ++k) {
        const std::string name = std::to_string(k);
        Control<QCheckBox>(program.Form2(), "CheckBox" + name)->setChecked(k == 2);
        Control<QLineEdit>(program.Form2(), "Edit" + name)->setText(k == 2 ? text : u""_s);
    }
    Click(program.Form2(), "Button1");
}

} // namespace

// The class has no fields: a test that needs a window or a table builds its own, so no test
// depends on what another left behind.
class StatusLineTest : public QObject
{
    Q_OBJECT

private slots:
    void separatorIsTheLocalesNoBreakSpace();
    void textsOfTheNumbers_data();
    void textsOfTheNumbers();
    void statusLineLiesUnderTheDesignedClientArea();
    void followsEveryChangeAndItsUndo();
    void sortKeepsTheValueWithoutSummingAgain();
    void searchSaysWhatItFoundUntilTheNextChange();
    void emptyFileOpensAsAnEmptyList();
    void accessibilityTreeShowsTheTexts();
    void cutTextsHaveTheWholeTextAsTooltip();
};

// Guards the constant that G() builds the expected texts on. If the locale data grouped digits by
// another character, this test would name the cause of the mismatches in the others.
void StatusLineTest::separatorIsTheLocalesNoBreakSpace()
{
    QCOMPARE(QLocale(QLocale::Russian).groupSeparator(), Gap);
}

// QTest pairs this with textsOfTheNumbers by name, calls it first and then runs that test once for
// each row. The texts are made here, while the rows are added.
void StatusLineTest::textsOfTheNumbers_data()
{
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("expected");
    const auto stock = [](long long sum, std::int64_t leftOut) {
        return TStatusLine::StockText({catalogue::StockSum{sum}, leftOut});
    };
    // With no row left out, the part in brackets is absent altogether.
    QTest::newRow("nothing") << stock(0, 0) << u"Стоимость: 0"_s;
    QTest::newRow("three digits") << stock(999, 0) << u"Стоимость: 999"_s;
    QTest::newRow("grouped") << stock(1234567, 0) << G(u"Стоимость: 1_234_567"_s);
    QTest::newRow("negative") << stock(-123456, 0) << G(u"Стоимость: -123_456"_s);
    // The noun follows the end of the count: 1, 21 and 1001 take "строки", while 11 and 111,
    // though they end in 1, take "строк" like 2 and 5.
    QTest::newRow("one row out") << stock(5, 1) << u"Стоимость: 5 (без 1 строки)"_s;
    QTest::newRow("two rows out") << stock(5, 2) << u"Стоимость: 5 (без 2 строк)"_s;
    QTest::newRow("five rows out") << stock(5, 5) << u"Стоимость: 5 (без 5 строк)"_s;
    QTest::newRow("eleven rows out") << stock(5, 11) << u"Стоимость: 5 (без 11 строк)"_s;
    QTest::newRow("21 rows out") << stock(5, 21) << u"Стоимость: 5 (без 21 строки)"_s;
    QTest::newRow("111 rows out") << stock(5, 111) << u"Стоимость: 5 (без 111 строк)"_s;
    // The count of rows left out is grouped like the sum.
    QTest::newRow("1001 rows out") << stock(5, 1001) << G(u"Стоимость: 5 (без 1_001 строки)"_s);
    QTest::newRow("records") << TStatusLine::RecordsText(10'000'000) << G(u"Записей: 10_000_000"_s);
    // The folder is dropped from the path, and a count of 0 chooses a sentence of its own.
    QTest::newRow("found") << TStatusLine::SearchText(3, u"/склад/прайс.dat"_s)
                           << u"Найдено: 3 в прайс.dat"_s;
    QTest::newRow("found nothing")
        << TStatusLine::SearchText(0, u"/склад/прайс.dat"_s) << u"Ничего не найдено в прайс.dat"_s;
}

void StatusLineTest::textsOfTheNumbers()
{
    // Name and type must match a column added in the data function, or the fetch fails at run
    // time.
    QFETCH(QString, shown);
    QFETCH(QString, expected);
    QCOMPARE(shown, expected);
}

void StatusLineTest::statusLineLiesUnderTheDesignedClientArea()
{
    Program program;
    TForm1& form = program.Form1();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QWidget* client = Control<QWidget>(form, "ClientArea");
    QStatusBar* status = Control<QStatusBar>(form, "StatusBar1");
    QCOMPARE(client->size(), QSize(700, 406));
    // QRect::bottom() is top + height - 1, so bottom() + 1 is the first line below the client
    // area: the bar starts there with neither gap nor overlap.
    QCOMPARE(status->geometry().top(), client->geometry().bottom() + 1);
    QCOMPARE(form.height(), client->geometry().bottom() + 1 + status->height());
    QCOMPARE(status->font(), form.font());
    // A program just started already has one row, which counts as a record but is left out of the
    // value.
    QCOMPARE(StatusShown(form), u" |  | Записей: 1 | Стоимость: 0 (без 1 строки)"_s);
}

void StatusLineTest::followsEveryChangeAndItsUndo()
{
    Program program;
    TForm1& form = program.Form1();
    OpenStock(program, ThreePhones());
    const QString opened = G(u" |  | Записей: 3 | Стоимость: 12_990"_s);
    QCOMPARE(StatusShown(form), opened);

    // The answers are set before the click because the questions come up during it. "$10" counts
    // as 16, so the new row adds 16 * -2 = -32: 12990 - 32 = 12958.
    program.Answer({u"т"_s, u"м"_s, u"ф"_s, u"$10"_s, u"-2"_s});
    Click(form, "Button1");
    const QString added = G(u" | Изменён | Записей: 4 | Стоимость: 12_958"_s);
    QCOMPARE(StatusShown(form), added);

    // A quantity that is no number leaves its row out; the same again is no change.
    Grid(form)->setCurrentIndex(form.CatalogueModel().IndexOfCell(4, 1));
    program.Answer({u"много"_s});
    Choose(form, "N11");
    // Row 1 was worth 4500, and 12958 - 4500 = 8458. The row is still a record, so the count stays
    // at 4.
    const QString changed = G(u" | Изменён | Записей: 4 | Стоимость: 8_458 (без 1 строки)"_s);
    QCOMPARE(StatusShown(form), changed);

    Grid(form)->setCurrentIndex(form.CatalogueModel().IndexOfCell(0, 2));
    Choose(form, "N12");
    // Deleting row 2 takes away 8400, and 8458 - 8400 = 58: the third phone's 90 less the 32 of
    // the added row.
    QCOMPARE(StatusShown(form), u" | Изменён | Записей: 3 | Стоимость: 58 (без 1 строки)"_s);
    Choose(form, "N15"); // a sort: the same rows
    QCOMPARE(StatusShown(form), u" | Изменён | Записей: 3 | Стоимость: 58 (без 1 строки)"_s);

    // Two undos take back the sort and the deletion, the next two the quantity and the added row.
    // Only at the opened state does the change mark go.
    Choose(form, "N20");
    Choose(form, "N20");
    QCOMPARE(StatusShown(form), changed);
    Choose(form, "N20");
    Choose(form, "N20");
    QCOMPARE(StatusShown(form), opened);
    Choose(form, "N21");
    QCOMPARE(StatusShown(form), added);
    // What the line says is what a sum over the table says.
    const catalogue::StockValue value = catalogue::TableStockValue(form.CatalogueTable());
    QCOMPARE(Label(form, "StatusValue"), TStatusLine::StockText(value));
}

// A sort only moves the rows: the value stays as it was, and nothing sums the rows again (which
// would tell of it by `changed`), also in the sort's undo. A reset of the rows does sum them.
void StatusLineTest::sortKeepsTheValueWithoutSummingAgain()
{
    catalogue::Table table;
    table.PrintHeader();
    // Leaves the header alone, so the rows appended next are rows 1 to 3.
    table.SetRowCount(1);
    table.Append({"a", "b", "c", "300", "2"});
    table.Append({"a", "b", "c", "-7", "x"});
    table.Append({"a", "b", "c", "100", "5"});
    TCatalogueModel model(table);
    TStockValue stock(table, model);
    const catalogue::StockValue before = stock.Value();
    // 300 * 2 + 100 * 5 = 1100; the row with quantity "x" is the one left out.
    QCOMPARE(before, (catalogue::StockValue{1100, 1}));
    QSignalSpy changed(&stock, &TStockValue::changed);

    catalogue::SortPlan plan = catalogue::PlanSort(table, catalogue::PriceColumn);
    // A plan that moved nothing would let the test pass without proving anything. The check has to
    // come before the order is moved into the step.
    QVERIFY(MovesRows(plan.order));
    const auto sort = SortStep(model, table, catalogue::PriceColumn, std::move(plan.order));
    sort->redo();
    QCOMPARE(table.Cells(catalogue::PriceColumn, 1), "-7");
    sort->undo();
    QCOMPARE(changed.count(), 0);
    QCOMPARE(stock.Value(), before);

    catalogue::Table loaded = table;
    // Keeps the header and row 1, which the undo has put back in first place: 300 * 2 = 600, with
    // no row left out.
    loaded.SetRowCount(2);
    model.Apply(catalogue::ReplaceRows{std::move(loaded)});
    QCOMPARE(changed.count(), 1);
    QCOMPARE(stock.Value(), (catalogue::StockValue{600, 0}));
}

void StatusLineTest::searchSaysWhatItFoundUntilTheNextChange()
{
    Program program;
    TForm1& form = program.Form1();
    // No file yet: nothing searched, nothing said.
    SearchModel(program, u"Nokia 3310"_s);
    QCOMPARE(Label(form, "StatusMessage"), QString());

    OpenStock(program, ThreePhones());
    SearchModel(program, u"Nokia 3310"_s);
    // The rows found replace the list as a change that can be undone, and the undo takes the
    // message away with it.
    QCOMPARE(StatusShown(form),
             G(u"Найдено: 1 в склад.dat | Изменён | Записей: 1 | Стоимость: 4_500"_s));
    Choose(form, "N20");
    QCOMPARE(StatusShown(form), G(u" |  | Записей: 3 | Стоимость: 12_990"_s));

    SearchModel(program, u"Siemens"_s);
    QVERIFY(!program.Form2().isVisible());
    QVERIFY(program.ErrorBoxes().empty());
    // Finding nothing leaves the rows and the unmodified state alone; the message is the only
    // trace.
    QCOMPARE(StatusShown(form),
             G(u"Ничего не найдено в склад.dat |  | Записей: 3 | Стоимость: 12_990"_s));
    program.Answer({{}, {}, {}, {}, {}});
    Click(form, "Button1");
    QCOMPARE(Label(form, "StatusMessage"), QString());
}

void StatusLineTest::emptyFileOpensAsAnEmptyList()
{
    Program program;
    TForm1& form = program.Form1();
    OpenStock(program, ThreePhones());
    const QString empty = program.PathOf(u"пусто.dat"_s);
    // Creates a file of zero bytes; the temporary QFile closes it at the end of the statement.
    QFile(empty).open(QIODevice::WriteOnly);
    OpenThroughButton(program, empty);
    QVERIFY(program.ErrorBoxes().empty());
    QCOMPARE(RowsShown(form), QStringList());
    QCOMPARE(form.windowTitle(), u"Кловерин <"_s + empty + u">"_s);
    QCOMPARE(StatusShown(form), u" |  | Записей: 0 | Стоимость: 0"_s);
    QVERIFY(!form.Document().Modified());
    QVERIFY(!form.Document().History().CanUndo());

    program.Answer({{}, {}, {}, {}, {}});
    Click(form, "Button1");
    // Five empty answers still give a full row, made of default texts.
    QCOMPARE(RowsShown(form), QStringList{u"кнопочный|Samsung N456|Samsung|1|1"_s});
    Choose(form, "N20");
    Click(form, "Button3");
    QVERIFY(program.ErrorBoxes().empty());
    // This QFileInfo is made after the save, so the size is read afresh: a list without rows is
    // stored as zero bytes.
    QCOMPARE(QFileInfo(empty).size(), 0);
}

void StatusLineTest::accessibilityTreeShowsTheTexts()
{
    Program program;
    TForm1& form = program.Form1();
    OpenStock(program, ThreePhones());
    QStringList named;
    QAccessibleInterface* status =
        QAccessible::queryAccessibleInterface(Control<QStatusBar>(form, "StatusBar1"));
    QVERIFY(status != nullptr);
    for (int i = 0; i < status->childCount(); ++i) {
        // Names are gathered from all children, so the checks do not depend on the labels' order.
        named << status->child(i)->text(QAccessible::Name);
    }
    QVERIFY2(named.contains(u"Записей: 3"_s), qPrintable(named.join(u", "_s)));
    QVERIFY(named.contains(G(u"Стоимость: 12_990"_s)));
}

void StatusLineTest::cutTextsHaveTheWholeTextAsTooltip()
{
    Program program;
    TForm1& form = program.Form1();
    const QString longModel = u"Радиотелефон с автоответчиком"_s;
    OpenStock(program, {Row(u"сотовый"_s, longModel, u"Nokia"_s, u"1500"_s, u"3"_s)});
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTableView* grid = Grid(form);
    // Sends the viewport the event a resting mouse would cause. visualRect is in viewport
    // coordinates, so the global point is mapped from there, and sendEvent returns only once the
    // event is handled.
    const auto tipAt = [&](int col) {
        QToolTip::hideText();
        const QRect cell = grid->visualRect(form.CatalogueModel().IndexOfCell(col, 1));
        QHelpEvent help(QEvent::ToolTip, cell.center(),
                        grid->viewport()->mapToGlobal(cell.center()));
        QCoreApplication::sendEvent(grid->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    // The text that fits is asked first, while no tooltip from the cut one can still be up.
    QCOMPARE(tipAt(0), QString());
    QCOMPARE(tipAt(1), longModel);
}

QTEST_MAIN(StatusLineTest)
#include "status_line_test.moc"
