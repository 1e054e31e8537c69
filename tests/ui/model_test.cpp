// The grid's model: checked by Qt's own model tester while the commands change the table, and
// how the grid follows a change of one row or of the whole table.

#include "test_support.h"

#include "document/CatalogueModel.h"

#include <QAbstractItemModelTester>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <functional>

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

QTEST_MAIN(ModelTest)
#include "model_test.moc"
