// What a copy of a range of cells puts on the clipboard: the text and the HTML table.

#include <cstdint>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "catalogue/clipboard_text.h"
#include "catalogue/error.h"
#include "catalogue/file/memory_room.h"
#include "tests/support/table_builder.h"

using testsupport::MakeTable;
using testsupport::W;

namespace {

// One cell and its two renderings: the text is quoted only for a tab, a line break or a quote,
// while the HTML escapes markup and turns CR LF into a single break.
struct CellCase
{
    const char* name;
    std::string cell; // as the table holds it, Windows-1251
    std::string text; // the field written, UTF-8
    std::string html; // the HTML cell written
};

const CellCase CellCases[] = {
    {"Plain", "Nokia 3310", "Nokia 3310", "<td>Nokia 3310</td>"},
    {"Empty", "", "", "<td></td>"},
    {"Cyrillic", W("сотовый"), "сотовый", "<td>сотовый</td>"},
    {"SemicolonAndCommaStandBare", "a;b,c", "a;b,c", "<td>a;b,c</td>"},
    {"Tab", "a\tb", "\"a\tb\"", "<td>a\tb</td>"},
    {"LineFeed", "a\nb", "\"a\nb\"", "<td>a<br>b</td>"},
    {"CrLf", "a\r\nb", "\"a\r\nb\"", "<td>a<br>b</td>"},
    {"LoneCr", "a\rb", "\"a\rb\"", "<td>a<br>b</td>"},
    {"Quotes", "say \"hi\"", "\"say \"\"hi\"\"\"", "<td>say &quot;hi&quot;</td>"},
    {"Markup", "<b>&amp;</b>", "<b>&amp;</b>", "<td>&lt;b&gt;&amp;amp;&lt;/b&gt;</td>"},
    {"Unassigned0x98AndNoBreakSpace", "\x98\xA0", "\xC2\x98\xC2\xA0", "<td>\xC2\x98\xC2\xA0</td>"},
};

class CopiedCell : public ::testing::TestWithParam<CellCase>
{};

TEST_P(CopiedCell, IsWrittenAsASpreadsheetReadsIt)
{
    const CellCase& c = GetParam();
    const catalogue::Table table = MakeTable({{c.cell, "", "", "", ""}});
    const catalogue::CopiedCells copied = catalogue::CopyCells(table, {0, 0, 1, 1});
    // Only column 0 is in the range, so the four empty cells beside it add no tabs; a line feed
    // ends the last row too.
    EXPECT_EQ(copied.text, c.text + "\n");
    EXPECT_EQ(copied.html, "<table>\n<tr>" + c.html + "</tr>\n</table>\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, CopiedCell, ::testing::ValuesIn(CellCases),
                         [](const auto& info) { return std::string(info.param.name); });

catalogue::Table ThreeRows()
{
    return MakeTable({{"a1", "b1", "c1", "1", "10"},
                      {"a2", "b2", "c2", "2", "20"},
                      {"a3", "b3", "c3", "3", "30"}});
}

TEST(CopyCells, TakesTheRectangleOnly)
{
    // The range reads first column, last column, first row, last row. Columns count from 0, but
    // row 0 is the header, so a1 stands in row 1.
    const catalogue::CopiedCells copied = catalogue::CopyCells(ThreeRows(), {1, 3, 2, 3});
    EXPECT_EQ(copied.text, "b2\tc2\t2\nb3\tc3\t3\n");
    EXPECT_EQ(copied.html, "<table>\n<tr><td>b2</td><td>c2</td><td>2</td></tr>\n"
                           "<tr><td>b3</td><td>c3</td><td>3</td></tr>\n</table>\n");
}

TEST(CopyCells, PastesBackAsTheSameRows)
{
    // The first row holds what must be quoted, such as the lone tab that would otherwise paste as
    // a column separator.
    const catalogue::Table table =
        MakeTable({{W("дисковый\r\n\"ретро\""), "\t", "", "-5", "0"}, {"a", "b", "c", "1", "2"}});
    const catalogue::Table pasted =
        catalogue::PastedRows(catalogue::CopyCells(table, {0, 4, 1, 2}).text);
    ASSERT_EQ(pasted.RowCount(), 3);
    EXPECT_EQ(pasted.RowAt(1), table.RowAt(1));
    EXPECT_EQ(pasted.RowAt(2), table.RowAt(2));
}

TEST(CopyCells, WritesNoHtmlBeyondItsRowLimit)
{
    catalogue::Table table;
    // The header takes one row, which leaves one data row more than the limit: the first copy ends
    // exactly at the limit, the second one past it.
    table.SetRowCount(catalogue::MostHtmlRows + 2);
    EXPECT_FALSE(catalogue::CopyCells(table, {0, 0, 1, catalogue::MostHtmlRows}).html.empty());
    const catalogue::CopiedCells all =
        catalogue::CopyCells(table, {0, 0, 1, catalogue::MostHtmlRows + 1});
    EXPECT_TRUE(all.html.empty());
    EXPECT_EQ(all.text, std::string(catalogue::MostHtmlRows + 1, '\n'));
}

TEST(CopyCells, RefusesARangeOutsideTheDataCells)
{
    const catalogue::Table table = ThreeRows();
    // In order: column past the last (4), negative column, header row, row 4 of a table ending at
    // 3, columns reversed, rows reversed.
    const catalogue::CellRange outside[] = {
        {0, 5, 1, 1}, {-1, 0, 1, 1}, {0, 0, 0, 1}, {0, 0, 1, 4}, {2, 1, 1, 1}, {0, 0, 3, 2},
    };
    for (const catalogue::CellRange& r : outside) {
        EXPECT_THROW((void)catalogue::CopyCells(table, r), std::out_of_range);
    }
}

TEST(CopyCells, SaysOutOfMemoryAndMakesNothing)
{
    const catalogue::Table table = ThreeRows();
    // Each of the three rows takes 14 bytes of text, 42 in all, so 16 bytes above the headroom
    // cannot hold even the text.
    catalogue::MeasureMemoryRoomAsForTests(catalogue::MemoryHeadroom + 16);
    try {
        (void)catalogue::CopyCells(table, {0, 4, 1, 3});
        ADD_FAILURE() << "no error";
    } catch (const catalogue::OpenError& e) {
        EXPECT_EQ(std::string(e.what()), "Out of memory");
    }
    // The setting outlasts the call, so it is lifted here for later tests in this process.
    catalogue::MeasureMemoryRoomAsForTests(UINT64_MAX);
}

} // namespace
