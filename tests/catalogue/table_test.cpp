/*
 * Drives a Table through its editing calls and checks the rows, the header and the current cell
 * afterwards. The header is row 0 and counts as a row, so a table of three entries has a row count
 * of four. The current cell is a position, not a link to a row's contents: it keeps its row number
 * when rows move and is pulled inside when the table shrinks. Steps within a test build on the
 * state left by the earlier ones, so their order matters.
 */
#include <algorithm>
#include <numeric>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/catalogue.h"
#include "tests/support/table_builder.h"

using catalogue::RowTexts;
using catalogue::Table;
using testsupport::DataRows;
using testsupport::MakeTable;
using testsupport::W;

namespace {

// Entry("a") gives ak, am, af, 1, 2: the tag marks the three texts, so a moved row or a single
// swapped cell can be traced to its source, while the numbers are the same in all entries.
RowTexts Entry(const std::string& tag)
{
    return {tag + "k", tag + "m", tag + "f", "1", "2"};
}

TEST(Table, StartsWithHeaderAndOneEmptyRowSelected)
{
    Table table;
    EXPECT_EQ(table.RowCount(), 2);
    EXPECT_EQ(table.Col(), 0);
    EXPECT_EQ(table.Row(), 1);
    for (int c = 0; c < catalogue::ColumnCount; ++c) {
        EXPECT_EQ(table.Cells(c, 0), "");
        EXPECT_EQ(table.Cells(c, 1), "");
    }
}

TEST(Table, PrintHeaderWritesTheCaptionsInTheCodePage)
{
    Table table;
    table.PrintHeader();
    EXPECT_EQ(table.RowAt(0), (RowTexts{W("Тип"), W("Наименование"), W("Фирма изготовитель"),
                                        W("Цена, руб"), W("Количество")}));
    EXPECT_EQ(table.RowAt(1), RowTexts{});
}

TEST(Table, AppendAfterTheInitialRowKeepsTheEmptyRowAndTheCurrentCell)
{
    Table table;
    table.SetCurrent(2, 1);
    // Longer than the thirty characters a record can hold, so the row has to be kept as texts.
    const std::string longText(40, 'x');
    table.Append({longText, "m", "f", "1", "2"});
    EXPECT_EQ(table.RowCount(), 3);
    EXPECT_EQ(table.RowAt(1), RowTexts{});
    EXPECT_EQ(table.Cells(0, 2), longText); // the table never cuts texts
    EXPECT_EQ(table.Col(), 2);
    EXPECT_EQ(table.Row(), 1);
}

TEST(Table, DeleteRowMovesLaterRowsUp)
{
    Table table = MakeTable({Entry("a"), Entry("b"), Entry("c")});
    table.SetCurrent(3, 1);
    table.DeleteRow();
    EXPECT_EQ(DataRows(table), (std::vector<RowTexts>{Entry("b"), Entry("c")}));
    // The current row number stays 1, which now holds entry b.
    EXPECT_EQ(table.Row(), 1);

    table.SetCurrent(4, 2); // the last row: only the count changes, the cell follows
    table.DeleteRow();
    EXPECT_EQ(DataRows(table), (std::vector<RowTexts>{Entry("b")}));
    EXPECT_EQ(table.Col(), 4);
    EXPECT_EQ(table.Row(), 1);
}

TEST(Table, InsertRowPutsTheRowInPlaceAndKeepsTheCurrentCell)
{
    Table table = MakeTable({Entry("a"), Entry("c")});
    table.SetCurrent(3, 2);
    table.InsertRow(2, Entry("b"));
    table.InsertRow(4, Entry("d")); // at the end
    table.InsertRow(1, Entry("0")); // before the first
    EXPECT_EQ(DataRows(table),
              (std::vector<RowTexts>{Entry("0"), Entry("a"), Entry("b"), Entry("c"), Entry("d")}));
    // The current cell was on entry c when it was set; after the inserts it is still row 2, which
    // now holds entry a.
    EXPECT_EQ(table.Col(), 3);
    EXPECT_EQ(table.Row(), 2);

    // With six rows, header included, a row may go in at 1 to 6, where 6 means the end. Row 0
    // would displace the header and 7 would leave a gap.
    for (const int outside : {0, -1, 7}) {
        EXPECT_THROW(table.InsertRow(outside, Entry("x")), std::out_of_range) << outside;
    }
    EXPECT_EQ(table.RowCount(), 6);

    // Into the header row alone: the row becomes the current one.
    Table headerOnly;
    // With the header alone the current row is 0, meaning that no data row is selected.
    headerOnly.SetRowCount(1);
    headerOnly.InsertRow(1, Entry("a"));
    EXPECT_EQ(DataRows(headerOnly), std::vector<RowTexts>{Entry("a")});
    EXPECT_EQ(headerOnly.Row(), 1);
}

TEST(Table, HeaderAloneHasNoCurrentDataRowUntilARowIsAppended)
{
    Table table;
    table.PrintHeader();
    table.SetCurrent(3, 1);
    table.DeleteRow();
    ASSERT_EQ(table.RowCount(), 1);
    EXPECT_EQ(table.Row(), 0);

    // With no current data row, deleting and changing a cell must do nothing; acting on row 0
    // would damage the captions.
    table.DeleteRow();
    table.ChangeCell("changed");
    EXPECT_EQ(table.RowCount(), 1);
    EXPECT_EQ(table.Cells(3, 0), W("Цена, руб")) << "the header must not be touched";

    table.Append(Entry("a"));
    EXPECT_EQ(table.RowCount(), 2);
    EXPECT_EQ(table.RowAt(1), Entry("a"));
    EXPECT_EQ(table.Row(), 1);
    // The column chosen before the table was emptied is still the current one.
    EXPECT_EQ(table.Col(), 3);
    table.ChangeCell("letters");
    EXPECT_EQ(table.Cells(3, 1), "letters");
}

TEST(Table, SetRowCountClampsAndKeepsTheCurrentCellInside)
{
    Table table = MakeTable({Entry("a"), Entry("b"), Entry("c"), Entry("d")});
    table.SetCurrent(2, 4);
    // The count includes the header, so 3 keeps entries a and b, and the current row drops from 4
    // to the last one, 2.
    table.SetRowCount(3);
    EXPECT_EQ(table.Col(), 2);
    EXPECT_EQ(table.Row(), 2);
    EXPECT_EQ(DataRows(table), (std::vector<RowTexts>{Entry("a"), Entry("b")}));

    table.SetRowCount(5); // new rows are empty, the current cell stays
    EXPECT_EQ(table.RowAt(4), RowTexts{});
    EXPECT_EQ(table.Row(), 2);

    // A count below one is raised to one, since the header cannot be removed.
    for (const int count : {0, -7}) {
        table.SetRowCount(count);
        EXPECT_EQ(table.RowCount(), 1);
        EXPECT_EQ(table.Row(), 0);
    }
    // Gaining a first data row selects it, as appending to a bare header does.
    table.SetRowCount(2);
    EXPECT_EQ(table.Row(), 1);
}

TEST(Table, StartNewListLeavesTheHeaderAndOneEmptyRow)
{
    Table table = MakeTable({Entry("a"), Entry("b"), Entry("c")});
    table.PrintHeader();
    table.SetCurrent(1, 3);
    table.StartNewList();
    EXPECT_EQ(table.RowCount(), 2);
    EXPECT_EQ(table.RowAt(1), RowTexts{});
    EXPECT_EQ(table.Cells(0, 0), W("Тип"));
    EXPECT_EQ(table.Row(), 1);
}

TEST(Table, AssignRowAndSwapCells)
{
    Table table = MakeTable({Entry("a"), Entry("b")});
    // Takes a row and a column, and swaps that cell with the one in the row below.
    table.SwapCells(1, 2);
    EXPECT_EQ(table.RowAt(1), (RowTexts{"ak", "am", "bf", "1", "2"}));
    EXPECT_EQ(table.RowAt(2), (RowTexts{"bk", "bm", "af", "1", "2"}));
    // The destination comes first: row 2 becomes a copy of row 1.
    table.AssignRow(2, 1);
    EXPECT_EQ(table.RowAt(2), table.RowAt(1));
    EXPECT_EQ(table.RowAt(1), (RowTexts{"ak", "am", "bf", "1", "2"}));
}

TEST(Table, PermuteDataRowsMovesRowsAndRejectsWhatIsNoPermutation)
{
    Table table = MakeTable({Entry("a"), Entry("b"), Entry("c"), Entry("d")});
    table.SetCurrent(1, 2);
    // Each entry names the old row that moves to that place: the leading 3 puts entry c in row 1,
    // the 1 puts entry a in row 2.
    const std::vector<int> order{3, 1, 4, 2};
    table.PermuteDataRows(order);
    EXPECT_EQ(DataRows(table),
              (std::vector<RowTexts>{Entry("c"), Entry("a"), Entry("d"), Entry("b")}));
    EXPECT_EQ(table.Row(), 2);

    const auto before = DataRows(table);
    // In turn: too few rows, row 1 given twice, the header's row 0 included, and a row 5 that does
    // not exist.
    for (const std::vector<int>& bad :
         {std::vector<int>{1, 2, 3}, std::vector<int>{1, 1, 2, 3}, std::vector<int>{0, 1, 2, 3},
          std::vector<int>{2, 3, 4, 5}}) {
        EXPECT_THROW(table.PermuteDataRows(bad), std::invalid_argument);
    }
    EXPECT_EQ(DataRows(table), before);
}

// A permutation moves rows in place along its cycles, in segments between fixed anchors that
// several threads walk: tables below one anchor's stride, around it, and large enough to be
// split between threads, with rows kept as records and rows kept as texts mixed.
TEST(Table, PermuteDataRowsOfEverySizeMatchesMovingEachRow)
{
    // The fixed seed repeats the same shuffles on the next run, so a failure can be reproduced.
    std::mt19937 rng(20261224);
    for (const int dataRows : {1, 2, 255, 256, 257, 1000, 70001, 200000}) {
        SCOPED_TRACE(dataRows);
        std::vector<RowTexts> rows;
        rows.reserve(static_cast<std::size_t>(dataRows));
        for (int r = 0; r < dataRows; ++r) {
            const std::string tag = std::to_string(r);
            // A price such as bad7 is no number, so one row in seven is kept as texts and the
            // others as records.
            rows.push_back({tag, "m", "f", r % 7 == 0 ? "bad" + tag : tag, "1"});
        }
        Table table = MakeTable(rows);
        std::vector<int> order(static_cast<std::size_t>(dataRows));
        // Numbering starts at 1 because row 0, the header, takes no part in a permutation.
        std::iota(order.begin(), order.end(), 1);
        // The first three rows stay, the rest are shuffled.
        std::shuffle(order.begin() + std::min(dataRows, 3), order.end(), rng);
        table.PermuteDataRows(order);
        std::vector<RowTexts> expected;
        expected.reserve(rows.size());
        // Moves the rows the plain way, into a second vector; the 1 taken off turns a table row
        // number into an index of rows.
        for (const int from : order) {
            expected.push_back(rows[static_cast<std::size_t>(from) - 1]);
        }
        ASSERT_EQ(DataRows(table), expected);
    }
}

TEST(Table, CallsOutsideTheTableThrowOutOfRange)
{
    // A new table has rows 0 and 1 only, so row 2 is the first one outside.
    Table table;
    EXPECT_THROW((void)table.Cells(5, 0), std::out_of_range);
    EXPECT_THROW((void)table.Cells(0, 2), std::out_of_range);
    EXPECT_THROW(table.SetCells(-1, 1, "x"), std::out_of_range);
    EXPECT_THROW(table.SwapCells(1, 0), std::out_of_range);  // row 2 does not exist
    EXPECT_THROW(table.SetCurrent(0, 0), std::out_of_range); // the header is not selectable
    // The refused SetCurrent must leave the selection where it was.
    EXPECT_EQ(table.Row(), 1);
}

} // namespace
