// The history's bound in bytes (TrimToBudget), on steps of its own with no window: counted
// from the newest step down, the steps beyond the budget go out of reach, and the last step
// done stays within reach whatever it holds.

#include "catalogue/table.h"
#include "ui/CatalogueModel.h"
#include "ui/TableCommands.h"
#include "ui/TableHistory.h"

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

QTEST_MAIN(TableHistoryTest)
#include "table_history_test.moc"
