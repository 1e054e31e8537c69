// A base read from a table by a worker while the table goes on changing: the base is the table as
// it was when it began, or it is given up, never a mix of the two.

#include <climits>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "catalogue/recovery/base_rows.h"
#include "catalogue/recovery/byte_codec.h"
#include "recovery_support.h"
#include "tests/support/first_advance_hold.h"
#include "tests/support/scratch_folder.h"

namespace {

using namespace recoverytest;
using catalogue::recovery::BaseRows;
namespace rec = catalogue::recovery;

// Six data rows, kept as records unless `withText` puts a row of texts no record holds among them.
Table SixRows(bool withText)
{
    Table table = testsupport::MakeTable({
        {"1", "a", "b", "10", "1"},
        {"2", "c", "d", "20", "2"},
        {"3", "e", "f", "30", "3"},
        {"4", "g", "h", "40", "4"},
        {"5", "i", "j", "50", "5"},
        {"6", "k", "l", "60", "6"},
    });
    if (withText) {
        table.SetCells(0, 6, std::string(40, 'x'));
    }
    return table;
}

// What a base of `table`'s data rows holds.
std::string BaseOf(const Table& table, bool asRecords)
{
    std::string bytes;
    for (int row = 1; row < table.RowCount(); ++row) {
        if (asRecords) {
            const auto record = *table.StoredRecord(row);
            bytes.append(record.data(), record.size());
        } else {
            rec::PutRow(bytes, table.RowAt(row));
        }
    }
    return bytes;
}

struct ChangeCase
{
    const char* name;
    // Rows announced, then the change itself.
    int first;
    int last;
    std::function<void(Table&)> change;
    // Whether the base stands, the worker having taken the first two rows.
    bool stands;
};

const ChangeCase changeCases[] = {
    {"a cell of a row taken", 2, 2, [](Table& t) { t.SetCells(1, 2, "new"); }, true},
    {"a row added at the end", 7, INT_MAX,
     [](Table& t) {
         t.Append({"7", "", "", "", ""});
     },
     true},
    {"a cell of a row not taken yet", 5, 5, [](Table& t) { t.SetCells(1, 5, "new"); }, false},
    {"a row taken removed, the later ones moving up", 1, INT_MAX,
     [](Table& t) {
         t.SetCurrent(0, 1);
         t.DeleteRow();
     },
     false},
    {"the rows replaced or reordered", 1, INT_MAX,
     [](Table& t) {
         t.PermuteDataRows(std::vector<int>{6, 5, 4, 3, 2, 1});
     },
     false},
};

TEST(BaseRows, ChangeBesideTheWorkerKeepsTheBaseOrGivesItUp)
{
    for (const bool withText : {false, true}) {
        for (const ChangeCase& c : changeCases) {
            SCOPED_TRACE(std::string(c.name) + (withText ? ", texts base" : ", records base"));
            Table table = SixRows(withText);
            const std::string expected = BaseOf(table, !withText);
            BaseRows rows(table, 2);
            ASSERT_EQ(rows.AllRecords(), !withText);
            std::string taken;
            ASSERT_EQ(rows.TakePart(!withText, taken), BaseRows::Part::Taken);

            ASSERT_EQ(rows.AboutToChange(c.first, c.last), c.stands);
            c.change(table);
            rows.Changed();

            BaseRows::Part part = BaseRows::Part::Taken;
            while (part == BaseRows::Part::Taken) {
                part = rows.TakePart(!withText, taken);
            }
            if (c.stands) {
                EXPECT_EQ(part, BaseRows::Part::Finished);
                EXPECT_EQ(taken, expected);
            } else {
                EXPECT_EQ(part, BaseRows::Part::GivenUp);
            }
        }
    }
}

TEST(BaseRows, AnyChangeOfItsRowsBeforeTheFirstPassEndsGivesItUp)
{
    Table table = SixRows(false);
    BaseRows rows(table, 2);
    EXPECT_TRUE(rows.AboutToChange(7, INT_MAX)); // past the base's end
    rows.Changed();
    EXPECT_FALSE(rows.AboutToChange(6, 6));
    EXPECT_EQ(rows.AllRecords(), std::nullopt);
}

class BaseRowsWorker : public testsupport::ScratchFolder
{};

// A worker writes the base while this thread changes the table, held after its first part so that
// the change comes at a known point.
TEST_F(BaseRowsWorker, WritesTheTableAsItWasOrNothing)
{
    struct Case
    {
        const char* name;
        int row; // the row changed: row 1 is taken by then, the last row is not
        bool stands;
    };
    for (const Case c : {Case{"row taken", 1, true}, Case{"row not taken yet", 6, false}}) {
        SCOPED_TRACE(c.name);
        Table table = SixRows(false);
        table.PrintHeader();
        const Table before = table;
        RecoveryCopy copy(Path("data/copies"));
        BaseRows rows(table, 2);
        testsupport::FirstAdvanceHold hold;
        bool written = false;
        std::jthread worker([&] {
            catalogue::Progress progress(&hold);
            written =
                copy.WriteBaseFromRows(copy.BeginBase(), rows, NamedOrigin("stock.dat"), &progress);
        });
        // Whatever fails below, the worker is let go before it is joined.
        const struct LetGo
        {
            testsupport::FirstAdvanceHold& hold;
            ~LetGo() { hold.Release(); }
        } letGo{hold};
        ASSERT_TRUE(hold.WaitUntilHeld());
        EXPECT_EQ(rows.AboutToChange(c.row, c.row), c.stands);
        table.SetCells(1, c.row, "changed meanwhile");
        rows.Changed();
        hold.Release();
        worker.join();

        EXPECT_EQ(written, c.stands);
        if (c.stands) {
            ExpectSameTable(before, rec::ReadRecoveryCopy(copy.File()).table);
        } else {
            EXPECT_EQ(copy.Header().baseGeneration, 0U);
            EXPECT_FALSE(std::filesystem::exists(rec::BaseFileOf(copy.File(), 1)));
        }
        copy.Remove();
    }
}

} // namespace
