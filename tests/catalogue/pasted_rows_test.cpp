// Rows pasted from the clipboard and imported from CSV files: the rules both share (fields,
// quotes, lines, numbers, the header) through the clipboard's tab-separated text, and what the
// CSV import adds (code, separator).

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/clipboard_text.h"
#include "catalogue/csv_import.h"
#include "catalogue/error.h"
#include "tests/support/table_builder.h"

using testsupport::W;

namespace {

using Rows = std::vector<catalogue::RowTexts>;

// The rows a parse gave, in order.
Rows DataRows(const catalogue::Table& table)
{
    Rows rows;
    // Row 0 comes from no input record, so the count runs from 1: two pasted records give a
    // RowCount of 3 and two rows here, and an empty input gives none.
    for (int r = 1; r < table.RowCount(); ++r) {
        rows.push_back(table.RowAt(r));
    }
    return rows;
}

// A row written with readable Cyrillic.
catalogue::RowTexts Row(std::string_view kind, std::string_view model, std::string_view maker,
                        std::string_view price, std::string_view quantity)
{
    // W turns the UTF-8 of this source into the Windows-1251 bytes the table holds. A case whose
    // expected text is already such bytes, as \x88 for the euro sign, lists the five texts in
    // braces instead, since W would take them for UTF-8.
    return {W(kind), W(model), W(maker), W(price), W(quantity)};
}

// Chooses the function a case goes through, and with it the separator: clipboard text is split at
// tabs, so that a;b;c;1;2 is one field, while a CSV text has its separator found from its first
// line.
enum class From
{
    Clipboard,
    Csv,
};

// A case expects rows or an error, not both: with an error set, the test does not look at the
// rows. Leaving both empty is a real expectation too, that the input parses and gives no row, as
// for an empty input or a header alone.
struct Case
{
    const char* name;
    From from;
    // A std::string and not a pointer to characters, because the UTF-16 cases hold zero bytes;
    // they pass their length, 6 for the mark and a\0;\0, or the text would end at the first zero.
    // A literal is split after an escape such as \xA0 where a digit follows, as the digit would
    // otherwise be read into the escape.
    std::string input;
    // The rows, or the message of the error (UTF-8 here, Windows-1251 as thrown).
    Rows rows;
    std::string error = {};
};

// The fixture has the name of a function it tests, so calls to that function need catalogue:: in
// front.
class PastedRows : public ::testing::TestWithParam<Case>
{};

TEST_P(PastedRows, GivesTheRowsOrTheFirstBadLine)
{
    const Case& c = GetParam();
    auto parse = [&] {
        // The CSV text is passed in memory; the file name is there for the error to quote, in
        // Windows-1251 like the message around it.
        return c.from == From::Clipboard ? catalogue::PastedRows(c.input)
                                         : catalogue::CsvRows(c.input, W("склад.csv"));
    };
    if (c.error.empty()) {
        EXPECT_EQ(DataRows(parse()), c.rows);
        return;
    }
    try {
        (void)parse();
        ADD_FAILURE() << "no error";
    } catch (const catalogue::Error& e) {
        EXPECT_EQ(std::string(e.what()), W(c.error));
    }
}

// Defined ahead of Cases because initialization within a file follows the order of definition, and
// Cases joins both strings while it is built. The fourth title is no integer, which is what the
// error quotes where this line does not come first.
const std::string Header = "Тип\tНаименование\tФирма изготовитель\tЦена, руб\tКоличество";
// Ends without a line break, so that a case can add the line end it is about, or none.
const std::string Nokia = "сотовый\tNokia 3310\tNokia\t1990\t5";

// Texts are cut at 30 characters, not bytes: the long Cyrillic one keeps 30 letters and blanks,
// which take 56 bytes in UTF-8. A space or no-break space may group digits by threes, so 12 990
// gives 12990 while 1 23 and 1234 567 are refused; 2 147 483 648 is grouped rightly but lies one
// beyond the 32-bit range. Inside a quoted field two quotes stand for one, so four quotes in a row
// give a single one, and a quote left open takes the rest, so that two lines count as one field.
const Case Cases[] = {
    // Lines and fields.
    {"OneLine",
     From::Clipboard,
     Nokia + "\n",
     {Row("сотовый", "Nokia 3310", "Nokia", "1990", "5")}},
    {"NoLastLineEnd", From::Clipboard, Nokia, {Row("сотовый", "Nokia 3310", "Nokia", "1990", "5")}},
    {"CrLfLines",
     From::Clipboard,
     Nokia + "\r\n" + Nokia + "\r\n",
     {Row("сотовый", "Nokia 3310", "Nokia", "1990", "5"),
      Row("сотовый", "Nokia 3310", "Nokia", "1990", "5")}},
    {"LoneCrLines",
     From::Clipboard,
     "a\tb\tc\t1\t2\rd\te\tf\t3\t4",
     {Row("a", "b", "c", "1", "2"), Row("d", "e", "f", "3", "4")}},
    {"EmptyFieldsKept", From::Clipboard, "\t\t\t0\t0\n", {Row("", "", "", "0", "0")}},
    {"EmptyInput", From::Clipboard, "", {}},
    {"EmptyLinesSkipped",
     From::Clipboard,
     "\n\r\n" + Nokia + "\n\n\r\n" + Nokia + "\n\n",
     {Row("сотовый", "Nokia 3310", "Nokia", "1990", "5"),
      Row("сотовый", "Nokia 3310", "Nokia", "1990", "5")}},
    {"BlankLineIsNoEmptyLine", From::Clipboard, " \n", {}, "Строка 1: полей 1, нужно 5"},
    {"ShortLine", From::Clipboard, Nokia + "\na\tb\tc\n", {}, "Строка 2: полей 3, нужно 5"},
    {"LongLine", From::Clipboard, "a\tb\tc\t1\t2\t\t\n", {}, "Строка 1: полей 7, нужно 5"},
    {"SemicolonIsNoSeparatorOnTheClipboard",
     From::Clipboard,
     "a;b;c;1;2\n",
     {},
     "Строка 1: полей 1, нужно 5"},
    // Quotes as spreadsheets write them.
    {"QuotedTabAndLineBreaks",
     From::Clipboard,
     "\"a\tb\"\t\"x\ny\"\t\"p\r\nq\"\t1\t2\n",
     {{"a\tb", "x\ny", "p\r\nq", "1", "2"}}},
    {"DoubledQuotes",
     From::Clipboard,
     "\"say \"\"hi\"\"\"\t\"\"\"\"\t\"\"\t1\t2",
     {{"say \"hi\"", "\"", "", "1", "2"}}},
    {"QuoteInsideABareFieldStands",
     From::Clipboard,
     "ab\"c\t12\"\t\"\"x\t1\t2",
     {{"ab\"c", "12\"", "x", "1", "2"}}},
    {"TextAfterTheClosingQuoteStands",
     From::Clipboard,
     "\"ab\"c d\tm\tn\t1\t2",
     {{"abc d", "m", "n", "1", "2"}}},
    {"QuotedNumbers",
     From::Clipboard,
     "a\tb\tc\t\"12 990\"\t\"3\"",
     {Row("a", "b", "c", "12990", "3")}},
    {"UnclosedQuoteRunsToTheEnd",
     From::Clipboard,
     "\"a\tb\tc\t1\t2\nd\te\tf\t3\t4\n",
     {},
     "Строка 1: полей 1, нужно 5"},
    // Line numbers: physical lines where the record starts.
    {"LineNumberCountsHeaderAndEmptyLines",
     From::Clipboard,
     Header + "\n\n" + Nokia + "\na\tb\tc\tabc\t1\n",
     {},
     "Строка 4: 'abc' is not a valid integer value"},
    {"LineNumberCountsLineBreaksInQuotes",
     From::Clipboard,
     "\"two\nlines\"\tb\tc\t1\t2\r\n\"x\r\ny\"\tb\tc\t1\t-\n",
     {},
     "Строка 3: '-' is not a valid integer value"},
    {"FirstBadLineWins",
     From::Clipboard,
     "a\tb\n" + Nokia + "\nc\td\te\tx\t1\n",
     {},
     "Строка 1: полей 2, нужно 5"},
    // The header.
    {"HeaderSkipped",
     From::Clipboard,
     Header + "\n" + Nokia + "\n",
     {Row("сотовый", "Nokia 3310", "Nokia", "1990", "5")}},
    {"HeaderAloneGivesNoRow", From::Clipboard, Header + "\r\n", {}},
    {"HeaderAfterTheFirstLineIsARow",
     From::Clipboard,
     Nokia + "\n" + Header + "\n",
     {},
     "Строка 2: 'Цена, руб' is not a valid integer value"},
    {"HeaderAfterAnEmptyLineIsARow",
     From::Clipboard,
     "\n" + Header + "\n",
     {},
     "Строка 2: 'Цена, руб' is not a valid integer value"},
    // Numbers.
    {"NumbersAsTheIntegerRuleReadsThem",
     From::Clipboard,
     "a\tb\tc\t  007\t+5\na\tb\tc\t$FF\t-0\na\tb\tc\t-2147483648\t2147483647\n",
     {Row("a", "b", "c", "7", "5"), Row("a", "b", "c", "255", "0"),
      Row("a", "b", "c", "-2147483648", "2147483647")}},
    {"GroupedNumbers",
     From::Clipboard,
     "a\tb\tc\t12 990\t1\u00A0000\u00A0000\na\tb\tc\t-1 000\t 2 147 483 647\n",
     {Row("a", "b", "c", "12990", "1000000"), Row("a", "b", "c", "-1000", "2147483647")}},
    {"GroupOfTwoDigits",
     From::Clipboard,
     "a\tb\tc\t1 23\t1\n",
     {},
     "Строка 1: '1 23' is not a valid integer value"},
    {"LeadGroupOfFourDigits",
     From::Clipboard,
     "a\tb\tc\t1234 567\t1\n",
     {},
     "Строка 1: '1234 567' is not a valid integer value"},
    {"TwoSpacesBetweenGroups",
     From::Clipboard,
     "a\tb\tc\t12  990\t1\n",
     {},
     "Строка 1: '12  990' is not a valid integer value"},
    {"GroupedBeyondTheRange",
     From::Clipboard,
     "a\tb\tc\t2 147 483 648\t1\n",
     {},
     "Строка 1: '2 147 483 648' is not a valid integer value"},
    {"TrailingBlank",
     From::Clipboard,
     "a\tb\tc\t12 \t1\n",
     {},
     "Строка 1: '12 ' is not a valid integer value"},
    {"FractionWithComma",
     From::Clipboard,
     "a\tb\tc\t12,5\t1\n",
     {},
     "Строка 1: '12,5' is not a valid integer value"},
    {"FractionWithPoint",
     From::Clipboard,
     "a\tb\tc\t1 299.00\t1\n",
     {},
     "Строка 1: '1 299.00' is not a valid integer value"},
    {"EmptyPrice",
     From::Clipboard,
     "a\tb\tc\t\t1\n",
     {},
     "Строка 1: '' is not a valid integer value"},
    {"PriceBeforeQuantity",
     From::Clipboard,
     "a\tb\tc\tp\tq\n",
     {},
     "Строка 1: 'p' is not a valid integer value"},
    {"BadQuantity",
     From::Clipboard,
     "a\tb\tc\t1\tмного\n",
     {},
     "Строка 1: 'много' is not a valid integer value"},
    // Texts.
    {"TextsCutTo30Characters",
     From::Clipboard,
     "кнопочный телефон с крупными кнопками\t123456789012345678901234567890X\tЯ\t1\t2\n",
     {Row("кнопочный телефон с крупными к", "123456789012345678901234567890", "Я", "1", "2")}},
    {"CharactersTheCodePageCannotHoldBecomeQuestionMarks",
     From::Clipboard,
     "\U0001F4F1\tα-1\t€\t1\t2\n",
     {{"?", "?-1", "\x88", "1", "2"}}},
    // CSV: the code and the separator.
    {"CsvExportFile",
     From::Csv,
     "\xEF\xBB\xBFТип;Наименование;Фирма изготовитель;Цена, руб;Количество\r\n"
     "сотовый;\"Nokia; 3310\";Nokia;1990;5\r\n"
     "\"дисковый\r\n\"\"ретро\"\"\";T-2;;0;-3\r\n",
     {Row("сотовый", "Nokia; 3310", "Nokia", "1990", "5"),
      {W("дисковый") + "\r\n\"" + W("ретро") + "\"", "T-2", "", "0", "-3"}}},
    {"CsvUtf8WithoutByteOrderMark", From::Csv, "Тип;a;b;1;2\n", {Row("Тип", "a", "b", "1", "2")}},
    {"CsvWindows1251",
     From::Csv,
     W("Тип;сотовый;Фирма;12 990;2\n") + "\xA8\xB8;x;y;1\xA0"
                                         "000;3\n",
     {Row("Тип", "сотовый", "Фирма", "12990", "2"), {"\xA8\xB8", "x", "y", "1000", "3"}}},
    {"CsvWindows1251Header",
     From::Csv,
     W("Тип;Наименование;Фирма изготовитель;Цена, руб;Количество\n"),
     {}},
    {"CsvUtf8ByteOrderMarkOnly", From::Csv, "\xEF\xBB\xBF", {}},
    {"CsvUtf16LittleEndian",
     From::Csv,
     std::string("\xFF\xFE"
                 "a\0;\0",
                 6),
     {},
     "Файл склад.csv в кодировке UTF-16 не читается; сохраните его в UTF-8"},
    {"CsvUtf16BigEndian",
     From::Csv,
     std::string("\xFE\xFF\0a", 4),
     {},
     "Файл склад.csv в кодировке UTF-16 не читается; сохраните его в UTF-8"},
    {"CsvTabSeparated", From::Csv, "a\tb;c\td\t1\t2\n", {Row("a", "b;c", "d", "1", "2")}},
    {"CsvCommaSeparated", From::Csv, "a,\"b;c\",d,\"1\",2\r\n", {Row("a", "b;c", "d", "1", "2")}},
    {"CsvSeparatorOutsideQuotesOnly",
     From::Csv,
     "\"a;b\tc\",d,e,1,2\n",
     {Row("a;b\tc", "d", "e", "1", "2")}},
    {"CsvQuoteInsideAFieldOpensNothing",
     From::Csv,
     "a\"b,c,d,1,2\n",
     {{"a\"b", "c", "d", "1", "2"}}},
    {"CsvQuotedFirstFieldWithDoubledQuotes",
     From::Csv,
     "\"a\"\",b\";c;d;1;2\n",
     {{"a\",b", "c", "d", "1", "2"}}},
    {"CsvSeparatorFromTheFirstLineOnly",
     From::Csv,
     "a,b,c,1,2\nd;e;f;3;4\n",
     {},
     "Строка 2: полей 1, нужно 5"},
    {"CsvCommaGroupsNoNumber", From::Csv, "a,b,c,12,990,1\n", {}, "Строка 1: полей 6, нужно 5"},
    {"CsvLineBreakInQuotesOfTheFirstLine",
     From::Csv,
     "\"a\nb;c\",d,e,1,2\n",
     {{"a\nb;c", "d", "e", "1", "2"}}},
};

// ValuesIn makes one test of each element, called after its name field, so a new case needs a name
// of ASCII letters and digits not yet used in the table.
INSTANTIATE_TEST_SUITE_P(Cases, PastedRows, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
