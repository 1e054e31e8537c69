// The history's bound in bytes (TrimToBudget), on steps of its own with no window: counted
// from the newest step down, the steps beyond the budget go out of reach, and the last step
// done stays within reach whatever it holds, as does the one former table a search leaves.

#include "catalogue/table.h"
#include "document/CatalogueModel.h"
#include "document/TableCommands.h"
#include "document/TableHistory.h"

#include <QTest>

#include <memory>
#include <string>

namespace {

// A row whose step holds a few kilobytes, the same for every row.
catalogue::RowTexts LargeRow()
{
    const std::string text(1000, 'a');
    return {text, text, text, text, text};
}

int StepsWithinReach(TTableHistory& history)
{
    int steps = 0;
    while (history.CanUndo()) {
        history.Undo();
        ++steps;
    }
    while (history.CanRedo()) {
        history.Redo();
    }
    return steps;
}

} // namespace

class TableHistoryTest : public QObject
{
    Q_OBJECT

private slots:
    void stepsBeyondTheBudgetGoOutOfReach();
    void theFormerTableOfASearchStaysWhateverItsSize();
};

void TableHistoryTest::stepsBeyondTheBudgetGoOutOfReach()
{
    catalogue::Table table;
    TCatalogueModel model(table);
    TTableHistory history;
    const std::size_t step = TAddStep(model, table, LargeRow()).PayloadBytes();
    for (int i = 0; i < 4; ++i) {
        history.Push(std::make_unique<TAddStep>(model, table, LargeRow()));
    }
    QCOMPARE(table.RowCount(), 6);

    history.TrimToBudget(4 * step);
    QCOMPARE(StepsWithinReach(history), 4);
    history.TrimToBudget(2 * step);
    QCOMPARE(StepsWithinReach(history), 2);
    // The steps out of reach stay done: their rows are still there.
    QCOMPARE(table.RowCount(), 6);

    // No budget at all: the last step done can still be taken back, and the undone one above
    // it, which counts, cannot go.
    history.Undo();
    history.TrimToBudget(0);
    QVERIFY(history.CanUndo());
    QVERIFY(history.CanRedo());
    history.Redo();
    history.TrimToBudget(0);
    QCOMPARE(StepsWithinReach(history), 1);
    QCOMPARE(table.RowCount(), 6);
}

// A search on a list far larger than the budget, which shows one row: the change after it
// keeps the former list within reach, and the steps before it that the budget has room for.
void TableHistoryTest::theFormerTableOfASearchStaysWhateverItsSize()
{
    catalogue::Table table;
    TCatalogueModel model(table);
    TTableHistory history;
    const std::size_t step = TAddStep(model, table, LargeRow()).PayloadBytes();
    for (int i = 0; i < 20; ++i) {
        history.Push(std::make_unique<TAddStep>(model, table, LargeRow()));
    }
    const int listed = table.RowCount();
    catalogue::TableRead found;
    found.change = catalogue::TableRead::Change::ReplaceRows;
    found.rows.SetRowCount(2);
    history.Push(std::make_unique<TSearchStep>(model, table, std::move(found)));
    history.Push(std::make_unique<TAddStep>(model, table, LargeRow()));
    history.TrimToBudget(2 * step);
    QCOMPARE(table.RowCount(), 3);

    history.Undo();
    QVERIFY(history.CanUndo()); // the search, its former table of 20 rows held
    history.Undo();
    QCOMPARE(table.RowCount(), listed);
    // The change after the search and the one before it fill the budget.
    QVERIFY(history.CanUndo());
    history.Undo();
    QCOMPARE(table.RowCount(), listed - 1);
    QVERIFY(!history.CanUndo());
}

QTEST_MAIN(TableHistoryTest)
#include "table_history_test.moc"
