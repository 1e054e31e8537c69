// Every kind of table edit done and taken back: the edit Apply returns brings the table back
// byte for byte, and an edit that does not fit is refused with the table unchanged.

#include <cctype>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/catalogue.h"
#include "catalogue/table_edit.h"
#include "tests/support/table_builder.h"

using catalogue::AppendRows;
using catalogue::DeleteRows;
using catalogue::InsertRows;
using catalogue::ReorderRows;
using catalogue::ReplaceRows;
using catalogue::RowTexts;
using catalogue::SetCellText;
using catalogue::Table;
using catalogue::TableEdit;
using testsupport::W;

namespace {

// A table as it is kept: each row's texts and whether it is kept as a record (with its bytes)
// or as texts, and the current cell.
struct Kept
{
    struct Row
    {
        // RowAt's texts alone cannot show how a row is kept, so the record's bytes and the
        // kept-as-texts flag are compared beside them: a row that reads the same but is stored
        // another way counts as changed.
        RowTexts texts;
        std::optional<std::string> record;
        bool asTexts = false;
        bool operator==(const Row&) const = default;
    };
    std::vector<Row> rows;
    int col = 0;
    int row = 0;
    bool operator==(const Kept&) const = default;
};

Kept KeptOf(const Table& table)
{
    Kept kept;
    // Starts at row 0, so the header is compared as well; the header caption case depends on it.
    for (int r = 0; r < table.RowCount(); ++r) {
        Kept::Row row{table.RowAt(r), std::nullopt, table.KeptTexts(r) != nullptr};
        // A row without a stored record leaves `record` empty, which differs from a record of any
        // bytes.
        if (const auto record = table.StoredRecord(r)) {
            row.record = std::string(record->begin(), record->end());
        }
        kept.rows.push_back(std::move(row));
    }
    kept.col = table.Col();
    kept.row = table.Row();
    return kept;
}

// The header, four data rows kept every way a row can be (records, texts too long for one, a
// price that is no number, an empty row), the current cell in the middle.
Table Stock()
{
    // The edit cases count on these places: data rows are 1 to 4, row 2 has the 40-letter model,
    // row 3 is the empty one and also the current row, and row 4 has letters for a price.
    Table table = testsupport::MakeTable({
        {W("Сотовый"), W("Нокиа 3310"), W("Финляндия"), "2500", "4"},
        {W("Дисковый"), std::string(40, 'm'), W("Россия"), "990", "12"},
        {"", "", "", "", ""},
        {W("Кнопочный"), W("Панасоник"), W("Япония"), W("много"), "7"},
    });
    table.PrintHeader();
    table.SetCurrent(2, 3);
    return table;
}

Table HeaderAlone()
{
    Table table = Stock();
    table.SetRowCount(1);
    return table;
}

RowTexts Phone(const std::string& model)
{
    return {W("Радиотелефон"), model, W("Тайвань"), "7000", "1"};
}

// PlanSort only reads the table, so the order is known before any row moves and can be handed to
// an edit.
std::vector<int> OrderOf(const Table& table, int column)
{
    return catalogue::PlanSort(table, column).order;
}

struct EditCase
{
    // Becomes the test's name with every character but letters and digits turned into an
    // underscore, so two names must differ in more than punctuation.
    const char* name;
    // A function and not a table, because the test builds the starting table twice: once to edit
    // and take back, once to edit only.
    std::function<Table()> table;
    // Gets the table it will be applied to, since a given sort order has to be worked out from
    // those very rows.
    std::function<TableEdit(const Table&)> edit;
    // Whether the edit taken back also brings the current cell back: rows deleted from under
    // it move it to the new last row, and rows added back leave it there.
    bool currentComesBack = true;
    // False for an edit that is accepted but leaves every row as it was; the test then expects
    // equal rows.
    bool changesTheRows = true;
    // Rows inserted at the end come back as rows appended; every other edit as its own kind.
    bool sameKindAgain = true;
};

const EditCase EditCases[] = {
    {"append one row", Stock, [](const Table&) { return AppendRows{{Phone("Senao")}}; }},
    {"append rows to the header row alone", HeaderAlone,
     [](const Table&) {
         return AppendRows{{Phone("a"), Phone(std::string(31, 'b'))}};
     }},
    {"insert one row in the middle", Stock,
     [](const Table&) {
         return InsertRows{{2}, {Phone("Senao")}};
     }},
    {"insert rows apart, the last at the end", Stock,
     [](const Table&) {
         // Positions are row numbers in the finished table, not in the old one. Four data rows and
         // three new ones make seven: "a" is row 1, old row 1 becomes 2, "b" is 3, old rows 2 to 4
         // become 4 to 6, and "c" is 7.
         return InsertRows{{1, 3, 7}, {Phone("a"), Phone("b"), Phone("c")}};
     }},
    {"insert into the header row alone", HeaderAlone,
     [](const Table&) {
         // Row 1 is also the end here. Taking it back deletes the last row, and taking that back
         // appends, so the edit does not return as an InsertRows.
         return InsertRows{{1}, {Phone("a")}};
     },
     true, true, false},
    {"set a text", Stock,
     [](const Table&) {
         // The column comes first, then the row.
         return SetCellText{1, 1, W("ТА-11")};
     }},
    {"set a price to letters", Stock,
     [](const Table&) {
         return SetCellText{3, 1, W("дорого")};
     }},
    {"set a cell of the empty row", Stock,
     [](const Table&) {
         return SetCellText{4, 3, "5"};
     }},
    {"set a header caption", Stock,
     [](const Table&) {
         return SetCellText{0, 0, "x"};
     }},
    {"delete the current row", Stock, [](const Table&) { return DeleteRows{{3}}; }},
    {"delete rows apart", Stock,
     [](const Table&) {
         // Only one data row is left, so the current cell cannot stay in row 3 and does not return
         // there when the rows do.
         return DeleteRows{{1, 2, 4}};
     },
     false},
    {"delete the last rows", Stock,
     [](const Table&) {
         return DeleteRows{{3, 4}};
     },
     false},
    {"delete every data row", Stock,
     [](const Table&) {
         return DeleteRows{{1, 2, 3, 4}};
     },
     false},
    {"sort by model, worked out", Stock,
     [](const Table&) {
         // An empty order with a sort column has Apply work the order out itself.
         return ReorderRows{{}, catalogue::ModelColumn, std::nullopt};
     }},
    {"sort by maker, its order given", Stock,
     [](const Table& t) {
         return ReorderRows{OrderOf(t, catalogue::MakerColumn), catalogue::MakerColumn,
                            std::nullopt};
     }},
    {"sort by price, stopped by a bad number", Stock,
     [](const Table&) {
         // The prices are 2500, 990, an empty text and letters. The first pass exchanges rows 1
         // and 2, then stops at the empty price in row 3. Apply must still return an inverse for
         // that part-way order instead of throwing.
         return ReorderRows{{}, catalogue::PriceColumn, std::nullopt};
     }},
    {"reorder by an order", Stock,
     [](const Table&) {
         return ReorderRows{{4, 1, 3, 2}, std::nullopt, std::nullopt};
     }},
    {"reorder by no order", Stock,
     [](const Table&) {
         // With neither an order nor a column there is nothing to move, yet the edit is valid and
         // has an inverse.
         return ReorderRows{{}, std::nullopt, std::nullopt};
     },
     true, false},
    {"replace the table", Stock,
     [](const Table&) {
         // The found table brings its own current cell, column 4 of row 1, so taking the edit back
         // has to restore column 2 of row 3 too.
         Table found = testsupport::MakeTable({Phone("found")});
         found.SetCurrent(4, 1);
         return ReplaceRows{std::move(found)};
     }},
};

class EditTakenBack : public testing::TestWithParam<EditCase>
{};

TEST_P(EditTakenBack, GivesTheTableBackByteForByte)
{
    const EditCase& c = GetParam();
    Table table = c.table();
    const Kept before = KeptOf(table);
    TableEdit edit = c.edit(table);
    // Noted now because the edit is moved into Apply on the next line.
    const std::size_t kind = edit.index();
    TableEdit inverse = catalogue::Apply(std::move(edit), table);
    // Checks both ways: a case marked as changing nothing fails if a row does change.
    EXPECT_EQ(KeptOf(table).rows != before.rows, c.changesTheRows);

    TableEdit again = catalogue::Apply(std::move(inverse), table);
    Kept after = KeptOf(table);
    EXPECT_EQ(after.rows, before.rows);
    if (c.currentComesBack) {
        EXPECT_EQ(after.col, before.col);
        EXPECT_EQ(after.row, before.row);
    }
    // Taking the edit back gives an edit of its own kind again.
    EXPECT_EQ(again.index() == kind, c.sameKindAgain);
    // Done again, it gives the table the edit gave it.
    Table once = c.table();
    // A fresh table given the edit once is the measure for done, taken back and done again.
    catalogue::Apply(c.edit(once), once);
    catalogue::Apply(std::move(again), table);
    EXPECT_EQ(KeptOf(table).rows, KeptOf(once).rows);
}

INSTANTIATE_TEST_SUITE_P(EveryKind, EditTakenBack, testing::ValuesIn(EditCases),
                         [](const testing::TestParamInfo<EditCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name) {
                                 // gtest accepts only letters, digits and underscores here. The
                                 // cast matters because isalnum is undefined for a negative char.
                                 ch = std::isalnum(static_cast<unsigned char>(ch)) != 0 ? ch : '_';
                             }
                             return name;
                         });

TEST(TableEdit, SortTakenBackTwiceIsTheSortAgain)
{
    Table table = Stock();
    TableEdit undo = catalogue::Apply(ReorderRows{{}, catalogue::ModelColumn, std::nullopt}, table);
    const auto& byOrder = std::get<ReorderRows>(undo);
    EXPECT_FALSE(byOrder.sortColumn);
    EXPECT_EQ(byOrder.undoesSortBy, catalogue::ModelColumn);
    // Applies a copy, so that `undo`, which `byOrder` refers into, is not moved from.
    const TableEdit redo = catalogue::Apply(TableEdit(undo), table);
    EXPECT_EQ(std::get<ReorderRows>(redo).sortColumn, catalogue::ModelColumn);
    EXPECT_FALSE(std::get<ReorderRows>(redo).order.empty());
}

TEST(TableEdit, DeletingTheLastRowsGivesBackRowsAppended)
{
    Table table = Stock();
    // Row 4 is the last, so its return is a plain append. Row 1, deleted next, has rows after it
    // and needs its position kept.
    const TableEdit back = catalogue::Apply(DeleteRows{{4}}, table);
    ASSERT_TRUE(std::holds_alternative<AppendRows>(back));
    EXPECT_EQ(std::get<AppendRows>(back).rows.size(), 1U);
    const TableEdit inner = catalogue::Apply(DeleteRows{{1}}, table);
    EXPECT_TRUE(std::holds_alternative<InsertRows>(inner));
}

// A reorder gives the order that takes it back; a replace moves the tables, never copying
// their rows.
TEST(TableEdit, ReorderGivesItsInverseAndReplaceMovesTheTables)
{
    Table table = Stock();
    const TableEdit inverse =
        catalogue::Apply(ReorderRows{{4, 1, 3, 2}, std::nullopt, std::nullopt}, table);
    // Entry 1 of the order is 4, so entry 4 of the inverse is 1; likewise 1 in second place gives
    // 2 in first, 3 stays, and 2 in fourth place gives 4 in second.
    EXPECT_EQ(std::get<ReorderRows>(inverse).order, (std::vector<int>{2, 4, 3, 1}));

    Table found = testsupport::MakeTable({Phone("a"), Phone("b")});
    // The address of the record bytes is taken before the move; finding it again afterwards shows
    // that the storage changed hands and no row was copied.
    const char* foundRows = found.StoredDataRecords()->data();
    Table shown = testsupport::MakeTable({Phone("c")});
    const char* shownRows = shown.StoredDataRecords()->data();
    const TableEdit back = catalogue::Apply(ReplaceRows{std::move(found)}, shown);
    EXPECT_EQ(shown.StoredDataRecords()->data(), foundRows);
    EXPECT_EQ(std::get<ReplaceRows>(back).table.StoredDataRecords()->data(), shownRows);
}

struct RefusedCase
{
    const char* name;
    // Takes no table: each edit is made to misfit Stock, whose rows are 0 to 4 and columns 0 to 4.
    std::function<TableEdit()> edit;
};

const RefusedCase RefusedCases[] = {
    {"insert before the header row",
     [] {
         return InsertRows{{0}, {Phone("a")}};
     }},
    {"insert past the end",
     [] {
         // One row added to four data rows can stand at 5 at the latest.
         return InsertRows{{6}, {Phone("a")}};
     }},
    {"insert positions not ascending",
     [] {
         return InsertRows{{3, 2}, {Phone("a"), Phone("b")}};
     }},
    {"insert positions twice",
     [] {
         return InsertRows{{2, 2}, {Phone("a"), Phone("b")}};
     }},
    {"insert more rows than positions",
     [] {
         // Each new row needs its own position; the counts must agree.
         return InsertRows{{2}, {Phone("a"), Phone("b")}};
     }},
    {"set a cell of no column",
     [] {
         return SetCellText{5, 1, "x"};
     }},
    {"set a cell of no row",
     [] {
         return SetCellText{0, 5, "x"};
     }},
    {"set a cell of a negative row",
     [] {
         return SetCellText{0, -1, "x"};
     }},
    {"delete the header row", [] { return DeleteRows{{0}}; }},
    {"delete past the end", [] { return DeleteRows{{5}}; }},
    {"delete a row twice",
     [] {
         return DeleteRows{{2, 2}};
     }},
    {"delete rows not ascending",
     [] {
         return DeleteRows{{3, 1}};
     }},
    {"reorder by a short order",
     [] {
         return ReorderRows{{2, 1, 3}, std::nullopt, std::nullopt};
     }},
    {"reorder by no permutation",
     [] {
         // The length is right, but row 1 comes twice and row 4 is missing, so a row would be
         // lost.
         return ReorderRows{{1, 1, 2, 3}, std::nullopt, std::nullopt};
     }},
    {"reorder by rows that do not exist",
     [] {
         // Naming a sort column does not excuse a given order from the check; 0 is the header,
         // which never takes part.
         return ReorderRows{{0, 1, 2, 3}, catalogue::KindColumn, std::nullopt};
     }},
};

class EditRefused : public testing::TestWithParam<RefusedCase>
{};

TEST_P(EditRefused, LeavesTheTableAsItWas)
{
    Table table = Stock();
    const Kept before = KeptOf(table);
    EXPECT_THROW(catalogue::Apply(GetParam().edit(), table), std::out_of_range);
    // Compares the current cell too, so Apply has to find the misfit before it changes anything.
    EXPECT_EQ(KeptOf(table), before);
}

INSTANTIATE_TEST_SUITE_P(EveryKind, EditRefused, testing::ValuesIn(RefusedCases),
                         [](const testing::TestParamInfo<RefusedCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name) {
                                 ch = std::isalnum(static_cast<unsigned char>(ch)) != 0 ? ch : '_';
                             }
                             return name;
                         });

} // namespace
