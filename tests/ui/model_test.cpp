// The grid's model: checked by Qt's own model tester while the commands change the table, and
// how the grid follows a change of one row or of the whole table.

#include "test_support.h"

#include "document/CatalogueModel.h"
#include "tests/support/table_builder.h"

#include <QAbstractItemModelTester>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using namespace testing_ui;
using namespace Qt::StringLiterals;

class ModelTest : public QObject
{
    Q_OBJECT

private slots:
    void modelKeepsQtsRulesThroughEveryCommand();
    void oneRowCommandsKeepTheGridWhereItWas_data();
    void oneRowCommandsKeepTheGridWhereItWas();
    void deletingTheLastRowSelectsTheNewLast();
    void wholeTableCommandsResetTheGridOnce();
    void anEditReachesTheViewsAsTheRowsItTouches_data();
    void anEditReachesTheViewsAsTheRowsItTouches();
    void aRefusedEditLeavesTableAndViewsAsTheyWere();
};

namespace {

constexpr int ThousandRows = 1000;

// A stock of a thousand phones, each named by its row.
std::vector<catalogue::RowTexts> ThousandPhones()
{
    std::vector<catalogue::RowTexts> rows;
    for (int row = 1; row <= ThousandRows; ++row) {
        rows.push_back(Row(u"сотовый"_s, u"Ряд %1"_s.arg(row), u"Телта"_s,
                           QString::number(ThousandRows - row), u"1"_s));
    }
    return rows;
}

// The grid's cell at the model's (row, column) made current and selected, as a click does,
// with the grid scrolled so that the cell is in the middle.
void GoTo(QTableView& grid, int row, int column)
{
    const QModelIndex cell = grid.model()->index(row, column);
    grid.scrollTo(cell, QAbstractItemView::PositionAtCenter);
    grid.selectionModel()->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect);
}

} // namespace

void ModelTest::modelKeepsQtsRulesThroughEveryCommand()
{
    Program program;
    QAbstractItemModelTester tester(&program.Form1().CatalogueModel(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    const QString path = program.PathOf(u"a.dat"_s);
    WriteDataFile(path, {Row(u"б"_s, u"x"_s, u"y"_s, u"2"_s, u"1"_s),
                         Row(u"а"_s, u"x"_s, u"y"_s, u"1"_s, u"2"_s)});
    program.ChooseFiles({path, path});
    Click(program.Form1(), "Button4");
    program.Answer({{}, {}, {}, {}, {}, u"новое"_s});
    Click(program.Form1(), "Button1");
    Choose(program.Form1(), "N8");
    Choose(program.Form1(), "N11");
    Choose(program.Form1(), "N12");
    Click(program.Form1(), "Button5");
    Click(program.Form2(), "Button1");
    Choose(program.Form1(), "N12");
    Choose(program.Form1(), "N12");
    Choose(program.Form1(), "N12");
    QCOMPARE(program.Form1().CatalogueModel().rowCount(), 0);
    QVERIFY(program.ErrorBoxes().empty());
}

void ModelTest::oneRowCommandsKeepTheGridWhereItWas_data()
{
    QTest::addColumn<QString>("command");
    // The current cell's text after the command, and the rows the grid then holds.
    QTest::addColumn<QString>("currentText");
    QTest::addColumn<int>("rows");
    QTest::newRow("Изменить значение") << u"N11"_s << u"новое"_s << ThousandRows;
    QTest::newRow("Удалить строчку") << u"N12"_s << u"Ряд 501"_s << ThousandRows - 1;
    QTest::newRow("Добавить") << u"Button1"_s << u"Ряд 500"_s << ThousandRows + 1;
}

// In the middle of a thousand rows, a change of one row reaches the grid as that row alone
// and leaves it scrolled as it was, with the cell the user chose still current and the only
// one selected.
void ModelTest::oneRowCommandsKeepTheGridWhereItWas()
{
    QFETCH(QString, command);
    QFETCH(QString, currentText);
    QFETCH(int, rows);
    Program program;
    TForm1& form = program.Form1();
    OpenStock(program, ThousandPhones());
    auto& grid = *Control<QTableView>(form, "StringGrid1");
    TCatalogueModel& model = form.CatalogueModel();
    GoTo(grid, 499, 1);
    const int scrolled = grid.verticalScrollBar()->value();
    QVERIFY(scrolled > 0);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

    program.Answer({u"новое"_s, {}, {}, {}, {}, {}});
    if (command.startsWith(u"Button"_s)) {
        Click(form, qPrintable(command));
    } else {
        Choose(form, qPrintable(command));
    }
    QVERIFY(program.ErrorBoxes().empty());
    QCOMPARE(resets.size(), 0);
    QCOMPARE(model.rowCount(), rows);
    QCOMPARE(grid.verticalScrollBar()->value(), scrolled);
    const QModelIndex current = model.index(499, 1);
    QCOMPARE(grid.currentIndex(), current);
    QCOMPARE(grid.selectionModel()->selectedIndexes(), QModelIndexList{current});
    QCOMPARE(current.data().toString(), currentText);
    QCOMPARE(form.CatalogueTable().Row(), 500);
    QCOMPARE(form.CatalogueTable().Col(), 1);
}

void ModelTest::deletingTheLastRowSelectsTheNewLast()
{
    Program program;
    TForm1& form = program.Form1();
    OpenStock(program, ThousandPhones());
    auto& grid = *Control<QTableView>(form, "StringGrid1");
    GoTo(grid, ThousandRows - 1, 2);
    Choose(form, "N12");
    const QModelIndex last = form.CatalogueModel().index(ThousandRows - 2, 2);
    QCOMPARE(grid.currentIndex(), last);
    QCOMPARE(grid.selectionModel()->selectedIndexes(), QModelIndexList{last});
    QCOMPARE(form.CatalogueTable().Row(), ThousandRows - 1);
    QCOMPARE(RowsShown(form).last(), u"сотовый|Ряд 999|Телта|1|1"_s);
}

// Open, Search, Create and Sort change the whole table: one reset each, and the grid's current
// cell is the table's again.
void ModelTest::wholeTableCommandsResetTheGridOnce()
{
    Program program;
    TForm1& form = program.Form1();
    const QString path = OpenStock(program, ThousandPhones());
    TCatalogueModel& model = form.CatalogueModel();
    auto& grid = *Control<QTableView>(form, "StringGrid1");
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    const auto once = [&](const char* what, const std::function<void()>& command) {
        resets.clear();
        command();
        QVERIFY2(resets.size() == 1, what);
        QVERIFY2(program.ErrorBoxes().empty(), what);
        QVERIFY2(grid.currentIndex() ==
                     model.IndexOfCell(form.CatalogueTable().Col(), form.CatalogueTable().Row()),
                 what);
    };
    once("Sort", [&] { Choose(form, "N15"); });
    QCOMPARE(RowsShown(form).first(), u"сотовый|Ряд 1000|Телта|0|1"_s);
    once("Search", [&] {
        Click(form, "Button5");
        Click(program.Form2(), "Button1");
    });
    // The sort and the search are not saved: "Нет" to the question.
    program.AnswerQuestions({platform::Answer::No});
    once("Open", [&] { OpenThroughButton(program, path); });
    program.Answer({u"новый.dat"_s});
    once("Create", [&] { Click(form, "Button2"); });
    QCOMPARE(model.rowCount(), 1);
}

namespace {

// Five numbered rows under the header row, current cell (1, 3).
catalogue::Table FiveRows()
{
    catalogue::Table table;
    table.SetRowCount(1);
    for (int row = 1; row <= 5; ++row) {
        table.Append({"k", std::to_string(row), "m", std::to_string(10 - row), "1"});
    }
    table.SetCurrent(1, 3);
    return table;
}

// What the views heard of one edit.
struct Heard
{
    // (first, last) of each announcement.
    QList<std::pair<int, int>> inserted;
    QList<std::pair<int, int>> removed;
    int changed = 0;
    int resets = 0;
    bool orderOnly = false;
};

Heard Listen(TCatalogueModel& model, catalogue::TableEdit&& edit)
{
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    Heard heard;
    QObject::connect(&model, &QAbstractItemModel::modelAboutToBeReset, &model, [&] {
        ++heard.resets;
        heard.orderOnly = model.OrderOnlyReset();
    });
    model.Apply(std::move(edit));
    for (const QList<QVariant>& rows : inserted) {
        heard.inserted.append({rows[1].toInt(), rows[2].toInt()});
    }
    for (const QList<QVariant>& rows : removed) {
        heard.removed.append({rows[1].toInt(), rows[2].toInt()});
    }
    heard.changed = static_cast<int>(changed.size());
    return heard;
}

QList<std::pair<int, int>> Rows(int first, int last)
{
    return first < 0 ? QList<std::pair<int, int>>() : QList{std::pair(first, last)};
}

} // namespace

void ModelTest::anEditReachesTheViewsAsTheRowsItTouches_data()
{
    QTest::addColumn<std::function<catalogue::TableEdit()>>("edit");
    // The model's rows inserted and removed (first, last; -1 for none), cells changed, resets.
    QTest::addColumn<int>("insertedFirst");
    QTest::addColumn<int>("insertedLast");
    QTest::addColumn<int>("removedFirst");
    QTest::addColumn<int>("removedLast");
    QTest::addColumn<int>("cells");
    QTest::addColumn<int>("resets");
    QTest::addColumn<bool>("orderOnly");
    using Edit = std::function<catalogue::TableEdit()>;
    const catalogue::RowTexts row{"a", "b", "c", "1", "2"};
    QTest::newRow("rows appended") << Edit([=] {
        return catalogue::AppendRows{{row, row}};
    }) << 5 << 6 << -1 << -1 << 0 << 0
                                   << false;
    QTest::newRow("a run of rows inserted") << Edit([=] {
        return catalogue::InsertRows{{2, 3}, {row, row}};
    }) << 1 << 2 << -1 << -1 << 0 << 0 << false;
    QTest::newRow("rows inserted apart") << Edit([=] {
        return catalogue::InsertRows{{1, 4}, {row, row}};
    }) << -1 << -1 << -1 << -1 << 0 << 1 << false;
    QTest::newRow("a run of rows deleted") << Edit([] {
        return catalogue::DeleteRows{{3, 4, 5}};
    }) << -1 << -1 << 2 << 4 << 0 << 0 << false;
    QTest::newRow("rows deleted apart") << Edit([] {
        return catalogue::DeleteRows{{1, 5}};
    }) << -1 << -1 << -1 << -1 << 0 << 1 << false;
    QTest::newRow("a cell set") << Edit([] {
        return catalogue::SetCellText{2, 4, "x"};
    }) << -1 << -1 << -1 << -1 << 1
                                << 0 << false;
    QTest::newRow("a sort") << Edit([] {
        return catalogue::ReorderRows{{}, catalogue::PriceColumn, std::nullopt};
    }) << -1 << -1 << -1 << -1
                            << 0 << 1 << true;
    QTest::newRow("the table replaced")
        << Edit([] { return catalogue::ReplaceRows{catalogue::Table()}; }) << -1 << -1 << -1 << -1
        << 0 << 1 << false;
}

// Through the model's one entry, the views hear of exactly the rows an edit touches, and Qt's
// own model tester finds every announcement right.
void ModelTest::anEditReachesTheViewsAsTheRowsItTouches()
{
    QFETCH(std::function<catalogue::TableEdit()>, edit);
    QFETCH(int, insertedFirst);
    QFETCH(int, insertedLast);
    QFETCH(int, removedFirst);
    QFETCH(int, removedLast);
    QFETCH(int, cells);
    QFETCH(int, resets);
    QFETCH(bool, orderOnly);
    catalogue::Table table = FiveRows();
    TCatalogueModel model(table);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const Heard heard = Listen(model, edit());
    QCOMPARE(heard.inserted, Rows(insertedFirst, insertedLast));
    QCOMPARE(heard.removed, Rows(removedFirst, removedLast));
    QCOMPARE(heard.changed, cells);
    QCOMPARE(heard.resets, resets);
    QCOMPARE(heard.orderOnly, orderOnly);
    QVERIFY(!model.Changing());
}

// An edit that does not fit is refused: the table stays, the views are refreshed rather than
// told of rows that never came, and those who follow the edits hear that it was not done.
void ModelTest::aRefusedEditLeavesTableAndViewsAsTheyWere()
{
    catalogue::Table table = FiveRows();
    TCatalogueModel model(table);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy applied(&model, &TCatalogueModel::editApplied);
    const std::vector<catalogue::RowTexts> before = testsupport::DataRows(table);
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, model.Apply(catalogue::DeleteRows{{4, 6}}));
    QCOMPARE(testsupport::DataRows(table), before);
    QCOMPARE(model.rowCount(), 5);
    QCOMPARE(applied.size(), 1);
    QCOMPARE(applied[0][1].toBool(), false);
    QCOMPARE(table.Row(), 3);
    QVERIFY(!model.Changing());
}

QTEST_MAIN(ModelTest)
#include "model_test.moc"
