#include <random>

#include <gtest/gtest.h>

#include "catalogue/catalogue.h"
#include "tests/support/error_of.h"
#include "tests/support/table_builder.h"

using catalogue::RowTexts;
using catalogue::Sort;
using catalogue::Table;
using testsupport::DataRows;
using testsupport::MakeTable;
using testsupport::W;

namespace {

// The exchange sort the fast Sort must match, step for step: n passes, every comparison
// converting row r then row r + 1, whole rows exchanged cell by cell.
void BubbleSort(Table& table, int column)
{
    const int n = table.RowCount();
    for (int p = 1; p <= n; ++p) {
        for (int r = 1; r <= n - p - 1; ++r) {
            bool greater = false;
            if (column == 3 || column == 4) {
                const std::int32_t a = catalogue::StrToInt(table.Cells(column, r));
                const std::int32_t b = catalogue::StrToInt(table.Cells(column, r + 1));
                greater = a > b;
            } else if (column >= 0 && column <= 2) {
                const std::string& a = table.Cells(column, r);
                const std::string& b = table.Cells(column, r + 1);
                greater = std::lexicographical_compare(
                    b.begin(), b.end(), a.begin(), a.end(), [](char x, char y) {
                        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
                    });
            }
            if (greater) {
                for (int c = 0; c < catalogue::ColumnCount; ++c) {
                    table.SwapCells(r, c);
                }
            }
        }
    }
}

struct Outcome
{
    std::vector<RowTexts> rows;
    std::string error;
    bool operator==(const Outcome&) const = default;
};

template <typename F>
Outcome After(Table table, F sort)
{
    Outcome outcome;
    try {
        sort(table);
    } catch (const catalogue::Error& e) {
        outcome.error = e.what();
    }
    outcome.rows = DataRows(table);
    return outcome;
}

void PrintTo(const Outcome& o, std::ostream* os)
{
    *os << "error '" << o.error << "', " << o.rows.size() << " rows";
}

std::vector<std::string> Column(const Table& table, int column)
{
    std::vector<std::string> texts;
    for (int r = 1; r < table.RowCount(); ++r) {
        texts.push_back(table.Cells(column, r));
    }
    return texts;
}

// Row i gets the i-th key in `column` and its own number in column 0 (or 1) to tell rows apart.
Table Keyed(int column, const std::vector<std::string>& keys)
{
    std::vector<RowTexts> rows;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        RowTexts row{"", "", "", "0", "0"};
        row[column == 0 ? 1 : 0] = "row" + std::to_string(i + 1);
        row[static_cast<std::size_t>(column)] = keys[i];
        rows.push_back(row);
    }
    return MakeTable(rows);
}

TEST(Sort, NumbersByValueTextsByByte)
{
    Table byPrice = Keyed(3, {"10", "9", "-1", "$A", "+3"});
    Sort(byPrice, 3);
    EXPECT_EQ(Column(byPrice, 3), (std::vector<std::string>{"-1", "+3", "9", "10", "$A"}));

    Table byModel = Keyed(1, {"9", "10", "1", ""});
    Sort(byModel, 1);
    EXPECT_EQ(Column(byModel, 1), (std::vector<std::string>{"", "1", "10", "9"}));

    // Capitals before small letters, Latin before Cyrillic, Ё and ё before the other Cyrillic
    // letters.
    Table byKind = Keyed(0, {W("а"), W("Я"), W("ё"), "b", W("Ё"), "B", W("А")});
    Sort(byKind, 0);
    EXPECT_EQ(Column(byKind, 0),
              (std::vector<std::string>{"B", "b", W("Ё"), W("ё"), W("А"), W("Я"), W("а")}));
}

TEST(Sort, EqualKeysKeepTheirOrderAndTheCurrentCellStays)
{
    Table table = Keyed(2, {"Acme", "Zeta", "Acme", "Beta", "Acme"});
    table.SetCurrent(4, 2);
    Sort(table, 2);
    EXPECT_EQ(Column(table, 0), (std::vector<std::string>{"row1", "row3", "row5", "row4", "row2"}));
    EXPECT_EQ(table.Col(), 4);
    EXPECT_EQ(table.Row(), 2);
}

TEST(Sort, NothingToDo)
{
    // One data row is never compared, so even a bad number passes; a column outside 0..4
    // compares nothing.
    for (const int column : {-1, 0, 3, 5}) {
        Table one = Keyed(3, {"not a number"});
        EXPECT_NO_THROW(Sort(one, column));
        EXPECT_EQ(DataRows(one), DataRows(Keyed(3, {"not a number"})));
    }
    Table headerOnly;
    headerOnly.SetRowCount(1);
    Sort(headerOnly, 3);
    EXPECT_EQ(headerOnly.RowCount(), 1);

    const Table unsorted = Keyed(4, {"3", "x", "1"});
    for (const int column : {-1, 5, 100}) {
        Table table = unsorted;
        Sort(table, column);
        EXPECT_EQ(DataRows(table), DataRows(unsorted));
    }
}

TEST(Sort, BadNumberLeavesTheTableWhereTheExchangeSortStops)
{
    const struct
    {
        const char* what;
        std::vector<std::string> keys;
        std::vector<std::string> after;
        std::string error;
    } cases[] = {
        {"first row bad: nothing moves",
         {"x", "3", "1"},
         {"x", "3", "1"},
         "'x' is not a valid integer value"},
        {"empty cell", {"5", "", "1"}, {"5", "", "1"}, "'' is not a valid integer value"},
        {"one pass over the rows before it",
         {"5", "2", "7", "1", "bad", "0", "zz"},
         {"2", "5", "1", "7", "bad", "0", "zz"},
         "'bad' is not a valid integer value"},
        {"the last of equal largest moves",
         {"4", "4", "1", "?"},
         {"4", "1", "4", "?"},
         "'?' is not a valid integer value"},
    };
    for (const auto& c : cases) {
        Table table = Keyed(4, c.keys);
        EXPECT_EQ(testsupport::ErrorOf([&] { Sort(table, 4); }), c.error) << c.what;
        // The error names the bad cell where it stands after the pass.
        try {
            Table again = Keyed(4, c.keys);
            Sort(again, 4);
        } catch (const catalogue::NotAnIntegerCell& bad) {
            EXPECT_EQ(bad.Column(), 4) << c.what;
            ASSERT_GE(bad.Row(), 1) << c.what;
            EXPECT_EQ("'" + Column(table, 4)[static_cast<std::size_t>(bad.Row() - 1)] +
                          "' is not a valid integer value",
                      c.error)
                << c.what;
        }
        EXPECT_EQ(Column(table, 4), c.after) << c.what;
        EXPECT_EQ(After(Keyed(4, c.keys), [](Table& t) { Sort(t, 4); }),
                  After(Keyed(4, c.keys), [](Table& t) { BubbleSort(t, 4); }))
            << c.what;
    }
}

// Short texts over a tiny alphabet give many ties and many texts that begin another one;
// high bytes and zero bytes check that bytes compare unsigned and that padding is no text.
std::string RandomText(std::mt19937& rng)
{
    static const char alphabet[] = {'a', 'B', '\0', '\xB8', '\xC0', '\xFF', ' ', '1'};
    std::uniform_int_distribution<int> length(0, 12);
    std::uniform_int_distribution<int> pick(0, sizeof alphabet - 1);
    std::string text(static_cast<std::size_t>(length(rng)), 'a');
    for (char& c : text) {
        c = alphabet[pick(rng)];
    }
    // Long equal beginnings, so that the bytes beyond any cached head have to decide.
    const int longer = length(rng);
    if (longer <= 1) {
        text.insert(0, std::string(longer == 0 ? 8 : 16, 'a'));
    }
    return text;
}

std::string RandomNumber(std::mt19937& rng, int badOneIn)
{
    static const char* const forms[] = {"0",    "-1",   "7",           "+7",         "$7",
                                        "0x10", "  16", "-2147483648", "2147483647", "$FFFFFFFF",
                                        "42",   "-42",  "000"};
    static const char* const bad[] = {"", "x", "7 ", "--1"};
    if (badOneIn > 0 && std::uniform_int_distribution<int>(1, badOneIn)(rng) == 1) {
        return bad[std::uniform_int_distribution<int>(0, 3)(rng)];
    }
    if (std::uniform_int_distribution<int>(0, 1)(rng) == 0) {
        return forms[std::uniform_int_distribution<int>(0, 12)(rng)];
    }
    return std::to_string(std::uniform_int_distribution<int>(-50, 50)(rng));
}

// Sorts as the window does, planned and then applied; `order` is cleared first and then
// receives the plan's order before the rows move, as the history's step keeps it.
void SortKeepingOrder(Table& table, int column, catalogue::Progress* progress,
                      std::vector<int>& order)
{
    order.clear();
    const catalogue::SortPlan plan = catalogue::PlanSort(table, column, progress);
    order = plan.order;
    catalogue::ApplySort(table, plan);
}

// The order a sort reports, applied to the rows before it, gives the rows after it; undone by
// its inverse it gives the rows before. Also after a bad number ended the sort part-way.
void ExpectOrderTakesItBack(const Table& before, int column, const std::string& what)
{
    Table sorted = before;
    std::vector<int> applied{99};
    try {
        SortKeepingOrder(sorted, column, nullptr, applied);
    } catch (const catalogue::Error&) {
    }
    if (applied.empty()) {
        EXPECT_EQ(DataRows(sorted), DataRows(before)) << what;
        return;
    }
    Table replayed = before;
    replayed.PermuteDataRows(applied);
    ASSERT_EQ(DataRows(replayed), DataRows(sorted)) << what;
    std::vector<int> inverse(applied.size());
    for (std::size_t i = 0; i < applied.size(); ++i) {
        inverse[static_cast<std::size_t>(applied[i]) - 1] = static_cast<int>(i) + 1;
    }
    sorted.PermuteDataRows(inverse);
    EXPECT_EQ(DataRows(sorted), DataRows(before)) << what;
}

TEST(Sort, ReportsTheOrderItGaveTheRows)
{
    const struct
    {
        const char* what;
        int column;
        std::vector<std::string> keys;
        std::size_t reported;
    } cases[] = {
        {"texts", 1, {"c", "a", "b", "a"}, 4},
        {"numbers", 4, {"3", "-1", "2"}, 3},
        {"already in order", 3, {"1", "2", "3"}, 3},
        {"bad number after a pass", 3, {"5", "2", "7", "x", "1"}, 5},
        {"bad number in the first row", 3, {"x", "2", "1"}, 0},
        {"bad number in the second row", 3, {"2", "x", "1"}, 0},
        {"one row", 0, {"a"}, 0},
        {"no such column", 5, {"b", "a"}, 0},
    };
    for (const auto& c : cases) {
        const Table table = Keyed(c.column == 5 ? 0 : c.column, c.keys);
        Table sorted = table;
        std::vector<int> applied{99};
        try {
            SortKeepingOrder(sorted, c.column, nullptr, applied);
        } catch (const catalogue::Error&) {
        }
        EXPECT_EQ(applied.size(), c.reported) << c.what;
        ExpectOrderTakesItBack(table, c.column, c.what);
    }

    // A stop leaves the order as it was and reports none.
    catalogue::Progress stopped;
    stopped.RequestStop();
    Table table = Keyed(0, {"b", "a", "c"});
    std::vector<int> applied{99};
    EXPECT_THROW(SortKeepingOrder(table, 0, &stopped, applied), catalogue::Cancelled);
    EXPECT_TRUE(applied.empty());
}

TEST(Sort, MatchesTheExchangeSortOnRandomTables)
{
    std::mt19937 rng(20240611);
    for (int round = 0; round < 600; ++round) {
        const int dataRows = std::uniform_int_distribution<int>(0, 40)(rng);
        const int badOneIn = round % 3 == 0 ? 0 : 30; // a third without any bad number
        std::vector<RowTexts> rows;
        rows.reserve(static_cast<std::size_t>(dataRows));
        for (int r = 0; r < dataRows; ++r) {
            rows.push_back({RandomText(rng), RandomText(rng), RandomText(rng) + std::to_string(r),
                            RandomNumber(rng, badOneIn), RandomNumber(rng, badOneIn)});
        }
        const Table table = MakeTable(rows);
        for (int column = 0; column < catalogue::ColumnCount; ++column) {
            ASSERT_EQ(After(table, [column](Table& t) { Sort(t, column); }),
                      After(table, [column](Table& t) { BubbleSort(t, column); }))
                << "round " << round << ", column " << column;
            ExpectOrderTakesItBack(table, column,
                                   "round " + std::to_string(round) + ", column " +
                                       std::to_string(column));
        }
    }
}

// The window plans a sort on another thread while the grid reads the table (PlanSort takes
// it const), and applies the plan afterwards: the plan applied must be the sort, its error
// included.
TEST(Sort, PlanAppliedIsTheSort)
{
    std::mt19937 rng(20240612);
    for (int round = 0; round < 200; ++round) {
        const int dataRows = std::uniform_int_distribution<int>(0, 30)(rng);
        std::vector<RowTexts> rows;
        rows.reserve(static_cast<std::size_t>(dataRows));
        for (int r = 0; r < dataRows; ++r) {
            rows.push_back({RandomText(rng), RandomText(rng), RandomText(rng),
                            RandomNumber(rng, 20), RandomNumber(rng, 20)});
        }
        const Table table = MakeTable(rows);
        for (int column = -1; column <= catalogue::ColumnCount; ++column) {
            const catalogue::SortPlan plan = catalogue::PlanSort(table, column);
            ASSERT_EQ(After(table, [&plan](Table& t) { catalogue::ApplySort(t, plan); }),
                      After(table, [column](Table& t) { Sort(t, column); }))
                << "round " << round << ", column " << column;
        }
    }
}

} // namespace
