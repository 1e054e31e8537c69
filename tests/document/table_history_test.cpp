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
    // Five large rows after the empty first one; each step deletes one (never the last, so
    // that every step holds the same) and holds it to undo.
    catalogue::Table table;
    for (int i = 0; i < 5; ++i) {
        table.Append(LargeRow());
    }
    TCatalogueModel model(table);
    TTableHistory history;
    const std::size_t step = [] {
        catalogue::Table scratch;
        scratch.Append(LargeRow());
        scratch.Append(LargeRow());
        scratch.SetCurrent(0, 2);
        TCatalogueModel scratchModel(scratch);
        const auto deletion = DeleteStep(scratchModel, scratch);
        deletion->redo();
        return deletion->PayloadBytes();
    }();
    table.SetCurrent(0, 2);
    for (int i = 0; i < 4; ++i) {
        history.Push(DeleteStep(model, table));
    }
    QCOMPARE(table.RowCount(), 3);

    history.TrimToBudget(4 * step);
    QCOMPARE(StepsWithinReach(history), 4);
    history.TrimToBudget(2 * step);
    QCOMPARE(StepsWithinReach(history), 2);
    // The steps out of reach stay done: their rows are still gone.
    QCOMPARE(table.RowCount(), 3);

    // No budget at all: the last step done can still be taken back, and the undone one above
    // it, which counts, cannot go.
    history.Undo();
    history.TrimToBudget(0);
    QVERIFY(history.CanUndo());
    QVERIFY(history.CanRedo());
    history.Redo();
    history.TrimToBudget(0);
    QCOMPARE(StepsWithinReach(history), 1);
    QCOMPARE(table.RowCount(), 3);
}

// A search on a list far larger than the budget, which shows two rows: the deletion after it
// keeps the former list within reach, and the steps before it that the budget has room for.
void TableHistoryTest::theFormerTableOfASearchStaysWhateverItsSize()
{
    catalogue::Table table;
    for (int i = 0; i < 22; ++i) {
        table.Append(LargeRow());
    }
    TCatalogueModel model(table);
    TTableHistory history;
    table.SetCurrent(0, 2);
    for (int i = 0; i < 20; ++i) {
        history.Push(DeleteStep(model, table));
    }
    const std::size_t step = [] {
        catalogue::Table scratch;
        scratch.Append(LargeRow());
        scratch.Append(LargeRow());
        scratch.SetCurrent(0, 2);
        TCatalogueModel scratchModel(scratch);
        const auto deletion = DeleteStep(scratchModel, scratch);
        deletion->redo();
        return deletion->PayloadBytes();
    }();
    const int listed = table.RowCount();
    catalogue::TableRead found;
    found.change = catalogue::TableRead::Change::ReplaceRows;
    found.rows.Append(LargeRow());
    found.rows.Append(LargeRow());
    history.Push(SearchStep(model, table, std::move(found)));
    table.SetCurrent(0, 2);
    history.Push(DeleteStep(model, table));
    history.TrimToBudget(2 * step);
    QCOMPARE(table.RowCount(), 3);

    history.Undo();
    QVERIFY(history.CanUndo()); // the search, its former table of 20 rows held
    history.Undo();
    QCOMPARE(table.RowCount(), listed);
    // The deletion after the search and the one before it fill the budget.
    QVERIFY(history.CanUndo());
    history.Undo();
    QCOMPARE(table.RowCount(), listed + 1);
    QVERIFY(!history.CanUndo());
}

QTEST_MAIN(TableHistoryTest)
#include "table_history_test.moc"
