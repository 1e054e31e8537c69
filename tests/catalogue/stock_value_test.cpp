/*
 * Checks the stock total of a table: price times quantity summed over the data rows, with rows
 * whose numbers cannot be read counted as left out instead of added. Small hand-worked tables are
 * compared through the decimal text of the sum, a large generated one against a total built row by
 * row, and the text form itself at both ends of the sum's range.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/stock_value.h"
#include "tests/support/table_builder.h"

using catalogue::RowTexts;
using catalogue::StockSum;
using catalogue::StockSumText;
using catalogue::StockValue;
using catalogue::TableStockValue;
using testsupport::MakeTable;

namespace {

RowTexts Priced(const std::string& price, const std::string& quantity)
{
    return {"k", "m", "f", price, quantity};
}

struct StockCase
{
    const char* name;
    std::vector<RowTexts> rows;
    // Kept as text because a sum can pass the signed 64-bit range: three products of 2147483647
    // squared make 13835058042397261827.
    std::string sum;
    std::int64_t leftOut;
};

// Rows typed as texts (not kept as records) and rows as a load leaves them go the same way.
const StockCase StockCases[] = {
    {"one row", {Priced("3", "4")}, "12", 0},
    {"a negative price", {Priced("-5", "3"), Priced("2", "2")}, "-11", 0},
    {"hex and leading spaces", {Priced("$10", "  x2"), Priced("0x0A", "1")}, "42", 0},
    {"hex taken as a signed pattern", {Priced("$FFFFFFFF", "7")}, "-7", 0},
    {"products past 2^63 in sum",
     {Priced("2147483647", "2147483647"), Priced("2147483647", "2147483647"),
      Priced("2147483647", "2147483647")},
     "13835058042397261827",
     0},
    {"the lowest product",
     {Priced("-2147483648", "2147483647"), Priced("-2147483648", "1")},
     "-4611686018427387904",
     0},
    {"bad numbers left out",
     {Priced("1.5", "2"), Priced("3", ""), Priced("3 ", "1"), Priced("2147483648", "1"),
      Priced("10", "10")},
     "100",
     4},
    {"an empty row left out", {RowTexts{}}, "0", 1},
};

TEST(StockValue, SumsIntegerRowsAndCountsTheOthers)
{
    for (const StockCase& c : StockCases) {
        SCOPED_TRACE(c.name);
        // In the first hexadecimal case $10 times x2 gives 32 and 0x0A times 1 gives 10, so the
        // sum is 42.
        const StockValue value = TableStockValue(MakeTable(c.rows));
        EXPECT_EQ(StockSumText(value.sum), c.sum);
        EXPECT_EQ(value.leftOut, c.leftOut);
    }
}

TEST(StockValue, HeaderRowAloneIsWorthNothing)
{
    catalogue::Table table;
    // A new table also has an empty data row, which would count as one left out.
    table.SetRowCount(1);
    EXPECT_EQ(TableStockValue(table), StockValue{});
}

TEST(StockValue, RowValuesAddUpToTheTable)
{
    // Enough rows that the sum is cut into parts over the cores.
    constexpr int Rows = 200'000;
    std::vector<RowTexts> rows;
    rows.reserve(Rows);
    StockValue expected;
    for (int i = 0; i < Rows; ++i) {
        rows.push_back(i % 7 == 0 ? Priced("x", "1")
                                  : Priced(std::to_string(i - 100'000), std::to_string(i % 13)));
    }
    const catalogue::Table table = MakeTable(rows);
    for (int row = 1; row < table.RowCount(); ++row) {
        expected += catalogue::RowStockValue(table, row);
    }
    EXPECT_EQ(TableStockValue(table), expected);
    // Rows 0, 7, 14 and so on have the price x, so the division rounds up: 200006 / 7 is 28572.
    EXPECT_EQ(expected.leftOut, (200'000 + 6) / 7);
}

TEST(StockValue, SumTextOfTheExtremes)
{
    // Doubling -2^126 reaches -2^127 without forming +2^127, which the signed type cannot hold.
    const StockSum lowest = -(StockSum{1} << 126) * 2;
    EXPECT_EQ(StockSumText(0), "0");
    EXPECT_EQ(StockSumText(-1), "-1");
    EXPECT_EQ(StockSumText(lowest), "-170141183460469231731687303715884105728");
    EXPECT_EQ(StockSumText(-(lowest + 1)), "170141183460469231731687303715884105727");
}

} // namespace
