// The table keeps a row that a record can hold as its 104 bytes and every other row as texts;
// whichever it is, every member reads and writes the texts exactly, and a row read before a
// change never shows what it held before the change.

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/catalogue.h"
#include "tests/support/table_builder.h"

using catalogue::EncodeRow;
using catalogue::RecordSize;
using catalogue::RowTexts;
using catalogue::Table;
using testsupport::DataRows;
using testsupport::MakeTable;
using testsupport::W;

namespace {

struct Case
{
    const char* name;
    RowTexts texts;
    bool heldAsRecord; // exactly the texts a record gives
};

const std::string thirty(30, 'x');
const std::string nul("a\0b", 3);

const Case cases[] = {
    {"plain", {W("Сотовый"), "A-100", W("Заря"), "-1500", "3"}, true},
    {"thirty characters", {thirty, thirty, thirty, "0", "0"}, true},
    {"a NUL inside a text", {nul, "", "", "1", "2"}, true},
    {"empty texts, numbers given", {"", "", "", "0", "0"}, true},
    {"the extreme numbers", {"k", "m", "f", "-2147483648", "2147483647"}, true},
    {"thirty-one characters", {thirty + "y", "m", "f", "1", "2"}, false},
    {"a leading zero", {"k", "m", "f", "007", "2"}, false},
    {"a plus sign", {"k", "m", "f", "1", "+2"}, false},
    {"minus zero", {"k", "m", "f", "-0", "2"}, false},
    {"hexadecimal", {"k", "m", "f", "$10", "2"}, false},
    {"beyond 32 bits", {"k", "m", "f", "2147483648", "2"}, false},
    {"not a number", {"k", "m", "f", "abc", "2"}, false},
    {"an empty price", {"k", "m", "f", "", "2"}, false},
    {"all empty", {"", "", "", "", ""}, false},
};

std::string Bytes(const RowTexts& texts)
{
    std::string bytes(RecordSize, '\0');
    EncodeRow(texts, std::span<char, RecordSize>(bytes.data(), RecordSize));
    return bytes;
}

TEST(TableStorage, EveryWayOfWritingARowReadsBackExactly)
{
    const RowTexts other{"o", "o", "o", "9", "9"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Table table = MakeTable({other, c.texts, other});
        Table set = MakeTable({other, other, other});
        set.SetRow(2, c.texts);
        Table cells = MakeTable({other, other, other});
        for (int col = 0; col < catalogue::ColumnCount; ++col) {
            cells.SetCells(col, 2, c.texts[static_cast<std::size_t>(col)]);
        }
        Table assigned = MakeTable({other, other, c.texts});
        assigned.AssignRow(2, 3);
        Table swapped = MakeTable({other, other, c.texts});
        for (int col = 0; col < catalogue::ColumnCount; ++col) {
            swapped.SwapCells(2, col);
        }
        for (const Table* t : {&table, &set, &cells, &assigned, &swapped}) {
            EXPECT_EQ(t->RowAt(2), c.texts);
            EXPECT_EQ(t->RowAt(1), other);
            EXPECT_EQ(t->StoredRecord(2).has_value(), c.heldAsRecord);
            if (c.heldAsRecord) {
                EXPECT_EQ(std::string(t->StoredRecord(2)->data(), RecordSize), Bytes(c.texts));
            }
            const Table copy(*t);
            EXPECT_EQ(DataRows(copy), DataRows(*t));
        }
        EXPECT_EQ(swapped.RowAt(3), other);
        EXPECT_EQ(MakeTable({other, c.texts}).StoredDataRecords().has_value(), c.heldAsRecord);
    }
}

TEST(TableStorage, ARecordIsKeptAsTheSaveWritesIt)
{
    // A length byte above 30, bytes beyond the length and in the alignment: the row is the
    // texts that record gives, and its bytes those a save of them writes.
    std::string record(RecordSize, '\x07');
    record[0] = 40;
    record[31] = 2;
    record[62] = 0;
    Table table;
    table.SetRecord(1, std::span<const char, RecordSize>(record.data(), RecordSize));
    const RowTexts texts =
        catalogue::RecordTexts(std::span<const char, RecordSize>(record.data(), RecordSize));
    EXPECT_EQ(table.RowAt(1), texts);
    EXPECT_EQ(texts[0], std::string(30, '\x07'));
    EXPECT_EQ(std::string(table.StoredRecord(1)->data(), RecordSize), Bytes(texts));
}

TEST(TableStorage, AReadRowShowsEveryLaterChange)
{
    const std::vector<RowTexts> rows = {
        {"a", "1", "x", "1", "1"}, {"b", "2", "y", "2", "2"}, {"c", "3", "z", "3", "3"}};
    const auto readAll = [](const Table& t) {
        for (int r = 0; r < t.RowCount(); ++r) {
            static_cast<void>(t.RowAt(r));
        }
    };
    Table table = MakeTable(rows);
    readAll(table);
    table.SetCells(0, 2, "changed");
    EXPECT_EQ(table.Cells(0, 2), "changed");

    table = MakeTable(rows);
    readAll(table);
    const int order[] = {3, 1, 2};
    table.PermuteDataRows(order);
    EXPECT_EQ(DataRows(table), (std::vector<RowTexts>{rows[2], rows[0], rows[1]}));

    table = MakeTable(rows);
    readAll(table);
    table.SetCurrent(0, 1);
    table.DeleteRow();
    EXPECT_EQ(DataRows(table), (std::vector<RowTexts>{rows[1], rows[2]}));

    // Rows dropped and raised again are empty, not what they held when last read.
    table = MakeTable(rows);
    readAll(table);
    table.SetRowCount(2);
    table.SetRowCount(4);
    EXPECT_EQ(DataRows(table), (std::vector<RowTexts>{rows[0], {}, {}}));

    table = MakeTable(rows);
    readAll(table);
    Table other = MakeTable({rows[2]});
    table.TakeDataRows(std::move(other));
    EXPECT_EQ(DataRows(table), (std::vector<RowTexts>{rows[2]}));

    table = MakeTable(rows);
    readAll(table);
    table.Append(rows[0]);
    table.AssignRow(1, 3);
    EXPECT_EQ(DataRows(table), (std::vector<RowTexts>{rows[2], rows[1], rows[2], rows[0]}));
}

// Rows built apart (a paste, an import) join a table after its last row, records and texts
// alike, and the current cell stays where it was, or comes to row 1 of a table that had none.
TEST(TableStorage, AppendedDataRowsFollowTheLastRow)
{
    const RowTexts record = {"a", "1", "x", "1", "1"};
    const RowTexts texts = {"b", "2", "y", "007", "2"};
    Table table = MakeTable({record, texts});
    table.SetCurrent(2, 2);
    Table added = MakeTable({texts, record});
    table.AppendDataRows(std::move(added));
    EXPECT_EQ(DataRows(table), (std::vector<RowTexts>{record, texts, texts, record}));
    EXPECT_EQ(table.Col(), 2);
    EXPECT_EQ(table.Row(), 2);
    EXPECT_TRUE(table.StoredRecord(4).has_value());
    ASSERT_NE(table.KeptTexts(3), nullptr);
    EXPECT_EQ(*table.KeptTexts(3), texts);

    Table empty;
    empty.SetRowCount(1);
    empty.AppendDataRows(MakeTable({record}));
    EXPECT_EQ(DataRows(empty), (std::vector<RowTexts>{record}));
    EXPECT_EQ(empty.Row(), 1);
    Table none;
    none.SetRowCount(1);
    empty.AppendDataRows(std::move(none));
    EXPECT_EQ(DataRows(empty), (std::vector<RowTexts>{record}));
}

// A worker saving or exporting reads the table while the window paints it: what one reader
// is handed never changes under it, however many rows the other reads meanwhile.
TEST(TableStorage, ReadersOnTwoThreadsEachGetWhatTheRowsHold)
{
    std::vector<RowTexts> rows;
    rows.reserve(5000);
    for (int i = 0; i < 5000; ++i) {
        rows.push_back({"k", "model " + std::to_string(i), "f", std::to_string(i), "1"});
    }
    const Table table = MakeTable(rows);
    std::thread other([&table] {
        for (int pass = 0; pass < 4; ++pass) {
            for (int r = 1; r < table.RowCount(); ++r) {
                static_cast<void>(table.RowAt(r));
            }
        }
    });
    const std::string& first = table.Cells(1, 1);
    const RowTexts& firstRow = table.RowAt(1);
    bool same = true;
    for (int pass = 0; pass < 4; ++pass) {
        for (int r = 1; r < table.RowCount(); ++r) {
            same = same && table.Cells(1, r) == rows[static_cast<std::size_t>(r) - 1][1];
        }
    }
    other.join();
    EXPECT_TRUE(same);
    EXPECT_EQ(first, "model 0");
    EXPECT_EQ(firstRow, rows[0]);
}

} // namespace
