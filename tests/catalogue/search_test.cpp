#include <filesystem>

#include <gtest/gtest.h>

#include "catalogue/catalogue.h"
#include "tests/support/error_of.h"
#include "tests/support/files.h"
#include "tests/support/record_bytes.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/table_builder.h"

using catalogue::Criteria;
using catalogue::RowTexts;
using catalogue::Search;
using catalogue::Table;
using testsupport::DataRows;
using testsupport::ErrorOf;
using testsupport::RecordBytes;
using testsupport::W;

namespace {

namespace fs = std::filesystem;

// Numbers are kept as integers for the record bytes, and Row() gives the decimal texts that the
// table should show for them.
struct Stored
{
    std::string kind, model, maker;
    std::int32_t price, quantity;

    RowTexts Row() const
    {
        return {kind, model, maker, std::to_string(price), std::to_string(quantity)};
    }
};

// The tests pick these by position, so reordering them breaks the expectations. Rows 0 and 2 share
// kind and maker except for case, and rows 0 and 4 share model and price in the same way.
const std::vector<Stored> stock = {
    {W("Сотовый"), "Alfa", W("Заря"), 1500, 3}, {W("Дисковый"), W("Ромашка"), "Acme", 250, 0},
    {W("сотовый"), "beta", W("ЗАРЯ"), 990, 3},  {W("Ёмкий"), std::string(30, 'M'), "Acme", 100, 7},
    {"Radio", "ALFA", W("Заря"), 1500, 12},
};

Criteria None()
{
    return {};
}

// Takes the criteria by value and returns the changed copy, so calls can be nested to set several
// columns.
Criteria With(Criteria c, int index, std::string text)
{
    c[static_cast<std::size_t>(index)] = {true, std::move(text)};
    return c;
}

// Rows of `stock` by position, 0-based.
std::vector<RowTexts> Rows(std::initializer_list<int> picks)
{
    std::vector<RowTexts> rows;
    for (const int i : picks) {
        rows.push_back(stock[static_cast<std::size_t>(i)].Row());
    }
    return rows;
}

// Nine data rows below the header, so row 9 is the last one a test can make current.
Table Before()
{
    std::vector<RowTexts> rows(9, RowTexts{"was", "here", "", "1", "1"});
    return testsupport::MakeTable(rows);
}

class SearchFile : public testsupport::ScratchFolder
{
protected:
    void SetUp() override
    {
        ScratchFolder::SetUp();
        std::string bytes;
        for (const auto& s : stock) {
            // The file is nothing but the records back to back, in the order of `stock`.
            bytes += RecordBytes(s.kind, s.model, s.maker, s.price, s.quantity);
        }
        file_ = Path("stock.dat");
        testsupport::WriteBytes(file_, bytes);
    }

    std::vector<RowTexts> Found(const Criteria& criteria)
    {
        Table table = Before();
        Search(file_, criteria, table);
        return DataRows(table);
    }

    fs::path file_;
};

TEST_F(SearchFile, NoCriterionShowsTheWholeFile)
{
    EXPECT_EQ(Found(None()), Rows({0, 1, 2, 3, 4}));
}

TEST_F(SearchFile, EachCriterionKind)
{
    // The text "  $3DE" is hexadecimal after leading blanks: 3 * 256 + 13 * 16 + 14 = 990, the
    // price of row 2. A quantity of "0" is a real criterion and finds only row 1.
    const struct
    {
        const char* what;
        Criteria criteria;
        std::vector<RowTexts> rows;
    } cases[] = {
        {"Cyrillic kind in small letters", With(None(), 0, W("сотовый")), Rows({0, 2})},
        {"Ё folds too", With(None(), 0, W("ёМКИЙ")), Rows({3})},
        {"Latin model in any case", With(None(), 1, "alfa"), Rows({0, 4})},
        {"maker", With(None(), 2, W("заря")), Rows({0, 2, 4})},
        {"price by value", With(None(), 3, "1500"), Rows({0, 4})},
        {"price by the integer text rule", With(None(), 3, "  $3DE"), Rows({2})},
        {"quantity zero", With(None(), 4, "0"), Rows({1})},
        {"maker and quantity together", With(With(None(), 2, W("Заря")), 4, "3"), Rows({0, 2})},
        {"all five",
         With(With(With(With(With(None(), 0, "radio"), 1, "Alfa"), 2, W("заРя")), 3, "1500"), 4,
              "12"),
         Rows({4})},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Found(c.criteria), c.rows) << c.what;
    }
}

TEST_F(SearchFile, NoMatchLeavesTheTableExactlyAsItWas)
{
    for (const Criteria& criteria :
         {With(None(), 0, W("Сотовый ")),        // a trailing blank counts
          With(None(), 1, std::string(31, 'M')), // longer than any stored text
          With(None(), 1, "Alf"),                // equality, not containment
          With(None(), 3, "1501")}) {
        Table table = Before();
        // A row other than the first shows that a search without matches does not even move the
        // current cell.
        table.SetCurrent(4, 7);
        Search(file_, criteria, table);
        EXPECT_EQ(DataRows(table), DataRows(Before()));
        EXPECT_EQ(table.Row(), 7);
    }
}

TEST_F(SearchFile, MatchesReplaceAllFormerRows)
{
    Table table = Before();
    table.SetCurrent(1, 9);
    Search(file_, With(None(), 1, "ALFA"), table);
    // The header and two matches. The first match cuts the table to 2 rows, which pulls the
    // current row from 9 to 1, and growing to 3 for the second does not put it back.
    EXPECT_EQ(table.RowCount(), 3);
    EXPECT_EQ(table.Row(), 1) << "the first match's row count of 2 moved the current cell";
    EXPECT_EQ(table.Col(), 1);
}

TEST_F(SearchFile, BadNumericCriterionFailsOnlyWhenARecordReachesIt)
{
    // With no other criterion set, the first record already reaches the price test, and the
    // trailing blank makes its text invalid.
    EXPECT_EQ(ErrorOf([&] { Found(With(None(), 3, "12 ")); }),
              "'12 ' is not a valid integer value");
    EXPECT_EQ(ErrorOf([&] { Found(With(With(None(), 0, W("Сотовый")), 4, "")); }),
              "'' is not a valid integer value");
    // No record gets past the kind test, so the quantity text is never converted.
    EXPECT_EQ(Found(With(With(None(), 0, "nothing"), 4, "many")), DataRows(Before()));

    // An empty file has no record to test, so even "abc" as a price raises no error.
    testsupport::WriteBytes(Path("empty.dat"), "");
    Table table = Before();
    Search(Path("empty.dat"), With(None(), 3, "abc"), table);
    EXPECT_EQ(DataRows(table), DataRows(Before()));
}

TEST_F(SearchFile, NoFileOfThatNameDoesNothing)
{
    fs::create_directory(Path("folder"));
    // An empty path, a missing file, a folder and a file in a missing folder. None() would match
    // any record, so unchanged rows mean that nothing was read.
    for (const fs::path& name :
         {fs::path(), Path("missing.dat"), Path("folder"), Path("no") / "x.dat"}) {
        Table table = Before();
        Search(name, None(), table);
        EXPECT_EQ(DataRows(table), DataRows(Before())) << name;
    }
}

TEST_F(SearchFile, TellsHowManyRecordsItTested)
{
    // What the window compares the rows found with, to see whether the file held more.
    EXPECT_EQ(catalogue::ReadMatches(file_, With(None(), 1, "ALFA")).recordsTested, stock.size());
    EXPECT_EQ(catalogue::ReadMatches(file_, None()).recordsTested, stock.size());
    testsupport::WriteBytes(Path("empty.dat"), "");
    EXPECT_EQ(catalogue::ReadMatches(Path("empty.dat"), None()).recordsTested, 0U);
}

TEST_F(SearchFile, ShortLastRecordFailsAfterTheEarlierMatchesAreShown)
{
    testsupport::WriteBytes(file_, testsupport::ReadBytes(file_) + "short");
    Table table = Before();
    EXPECT_EQ(ErrorOf([&] { Search(file_, With(None(), 3, "1500"), table); }),
              "Read beyond end of file");
    // Matches enter the table while the file is being read, so rows 0 and 4 are already there when
    // the five extra bytes fail as a record.
    EXPECT_EQ(DataRows(table), Rows({0, 4}));
}

TEST_F(SearchFile, ReadOnlyFileCanBeSearched)
{
    // A search that asked for write access would be refused here for an ordinary user.
    fs::permissions(file_, fs::perms::owner_read);
    EXPECT_EQ(Found(With(None(), 4, "7")), Rows({3}));
}

} // namespace
