/*
 * Checks that a table can be rebuilt from its recovery copy on disk, which is a base holding the
 * whole table plus a journal of the steps made since. A base is begun with BeginBase, which gives
 * a ticket, and written under that ticket; steps are then recorded and flushed. ReadRecoveryCopy
 * loads the base and replays the steps, and the result is compared with the live table. The tests
 * also follow what the copy says of its origin, the change from one base to the next, and the
 * files' access rights and removal.
 */
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "catalogue/data_file.h"
#include "catalogue/recovery/copy_format.h"
#include "catalogue/sort.h"
#include "recovery_support.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"

namespace {

using namespace recoverytest;
namespace fs = std::filesystem;
namespace rec = catalogue::recovery;

class RecoveryCopyTest : public testsupport::ScratchFolder
{
protected:
    fs::path Folder() const { return Path("data/kloverin"); }
};

struct RoundTripCase
{
    const char* name;
    std::vector<RowTexts> rows;
};

TEST_F(RecoveryCopyTest, GivesBackEveryTableByteForByte)
{
    // Far longer than the thirty characters a record holds, so this table cannot be kept as
    // records.
    const std::string longText(255, static_cast<char>(0xDF));
    const RoundTripCase cases[] = {
        {"Cyrillic, kept as records", testsupport::DataRows(ThreeRows())},
        {"255 characters", {{longText, longText, longText, longText, longText}}},
        {"bad numbers and bytes 0 and 255",
         {{"a", "b", "c", W("дорого"), " 7"}, {std::string("\0\xff", 2), "", "", "", ""}}},
        {"header row only", {}},
        {"one empty row", {{"", "", "", "", ""}}},
    };
    for (const RoundTripCase& c : cases) {
        SCOPED_TRACE(c.name);
        Table table = testsupport::MakeTable(c.rows);
        table.PrintHeader();
        RecoveryCopy copy(Folder());
        StartCopy(copy, table);
        const RecoveredWork work = rec::ReadRecoveryCopy(copy.File());
        ExpectSameTable(table, work.table);
        EXPECT_FALSE(work.partial);
        EXPECT_EQ(work.origin.name, "stock.dat");
        // Every case uses the same folder, so the copy is removed before the next one begins.
        copy.Remove();
    }
}

// A name of any length fits: one longer than a header slot is kept in the journal file, and
// read back with every later header, a step's and a new base's, and listed with it.
TEST_F(RecoveryCopyTest, NameOfAnyLengthIsKept)
{
    // Two neighbouring lengths and a much larger one, so that a limit between the first two is
    // crossed by a single byte.
    for (const std::size_t length : {std::size_t{4096}, std::size_t{4097}, std::size_t{20000}}) {
        SCOPED_TRACE(std::to_string(length) + " bytes");
        std::string name(length, static_cast<char>(0xE8));
        name.front() = '/';
        Table table = ThreeRows();
        RecoveryCopy copy(Folder());
        copy.WriteBaseFromTable(copy.BeginBase(), table, NamedOrigin(name));
        EXPECT_EQ(rec::ReadRecoveryCopy(copy.File()).origin.name, name);
        const JournalStep step = JournalStep{catalogue::DeleteRows{{1}}};
        // The step is done on the table as well as recorded, so the table is what the replay has
        // to arrive at.
        ASSERT_TRUE(rec::ApplyStep(step, table));
        copy.Record(JournalStep(step));
        copy.Flush();
        RecoveredWork work = rec::ReadRecoveryCopy(copy.File());
        EXPECT_EQ(work.origin.name, name);
        ExpectSameTable(table, work.table);
        // The second base gets a name one byte longer, so a name left over from the first base
        // would be noticed.
        copy.WriteBaseFromTable(copy.BeginBase(), table, NamedOrigin(name + 'x'));
        work = rec::ReadRecoveryCopy(copy.File());
        EXPECT_EQ(work.origin.name, name + 'x');
        ExpectSameTable(table, work.table);
        copy.Remove();
    }
}

struct SearchCase
{
    const char* name;
    // The name the copy is made under; the search may name this same file or another one.
    std::string originName;
    std::optional<rec::SearchedRows> search;
    // What the copy gives back: the search as it was, or none for one not kept.
    std::optional<rec::SearchedRows> kept;
};

// The counts and the file of a search whose rows the table holds come back with the copy, with
// every later header (a step's, a new base's); for the origin's own file under a name of any
// length too. Only a search of another file under a name the slot cannot hold is not kept.
TEST_F(RecoveryCopyTest, SearchWhoseRowsTheTableHoldsIsKept)
{
    std::string longName(5001, static_cast<char>(0xE8));
    longName.front() = '/';
    // One byte over the longest name of another file that can be kept with a search.
    std::string tooLong(rec::MaxSearchedNameSize + 1, 'o');
    tooLong.front() = '/';
    const rec::SearchedRows ofStock{"/shop/stock.dat", 20162, 1000000};
    const rec::SearchedRows ofLong{longName, 3, 7};
    const rec::SearchedRows ofOther{"/shop/old.dat", 0, 5};
    const rec::SearchedRows ofTooLong{tooLong, 1, 2};
    const SearchCase cases[] = {
        {"no search", "/shop/stock.dat", std::nullopt, std::nullopt},
        {"of the origin's own file", "/shop/stock.dat", ofStock, ofStock},
        {"of the origin's own file, its name outside the slot", longName, ofLong, ofLong},
        {"of another file, nothing found", "/shop/stock.dat", ofOther, ofOther},
        {"of another file, beside a name outside the slot", longName, ofOther, ofOther},
        {"of another file, its name too long for the slot", longName, ofTooLong, std::nullopt},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.name);
        Table table = ThreeRows();
        CopyOrigin origin = NamedOrigin(c.originName);
        origin.search = c.search;
        RecoveryCopy copy(Folder());
        copy.WriteBaseFromTable(copy.BeginBase(), table, origin);
        // Asked three times, after the first base, after a step and after the second base, because
        // each of them writes a header that must carry the search along.
        EXPECT_EQ(rec::ReadRecoveryCopy(copy.File()).origin.search, c.kept);
        const JournalStep step = JournalStep{catalogue::DeleteRows{{1}}};
        ASSERT_TRUE(rec::ApplyStep(step, table));
        copy.Record(JournalStep(step));
        copy.Flush();
        RecoveredWork work = rec::ReadRecoveryCopy(copy.File());
        EXPECT_EQ(work.origin.search, c.kept);
        // A search that is not kept must not take the origin's name with it.
        EXPECT_EQ(work.origin.name, c.originName);
        ExpectSameTable(table, work.table);
        copy.WriteBaseFromTable(copy.BeginBase(), table, origin);
        EXPECT_EQ(rec::ReadRecoveryCopy(copy.File()).origin.search, c.kept);
        copy.Remove();
    }
}

TEST_F(RecoveryCopyTest, BaseFromTheDataFileIsTakenOnlyWhileTheFileIsAsItWasRead)
{
    const Table saved = ThreeRows();
    catalogue::Save(Path("stock.dat"), saved);
    CopyOrigin origin = NamedOrigin(Path("stock.dat").string());
    // Read after the save, so it describes the file that the base is about to be taken from.
    origin.identity = rec::ReadIdentity(Path("stock.dat"));
    RecoveryCopy copy(Folder());
    // The data file does not hold the current cell, so column 2 and row 3 are passed separately
    // and expected back.
    ASSERT_TRUE(copy.WriteBaseFromFile(copy.BeginBase(), Path("stock.dat"), origin, 2, 3));
    Table expected = saved;
    expected.SetCurrent(2, 3);
    ExpectSameTable(expected, rec::ReadRecoveryCopy(copy.File()).table);

    testsupport::WriteBytes(Path("stock.dat"), std::string(104, 'x'));
    const std::uint64_t ticket = copy.BeginBase();
    // The file no longer matches the remembered identity, so the base is refused. Though a ticket
    // was already taken, the header stays at generation 1 and the first base remains in force.
    EXPECT_FALSE(copy.WriteBaseFromFile(ticket, Path("stock.dat"), origin, 0, 1));
    EXPECT_EQ(copy.Header().baseGeneration, 1U);
}

// A user's command done on the live table, then recorded as the step that does it again.
struct Command
{
    const char* name;
    std::function<JournalStep(Table&)> run;
};

// The order that takes a sort back.
std::vector<int> Inverse(const std::vector<int>& order)
{
    // Entry i of `order` is the old row, counted from 1, that goes to place i + 1, so the inverse
    // sends it back: {3, 1, 2} gives {2, 3, 1}. The input must hold each number from 1 to its size
    // once; a 0 would wrap around to a huge index.
    std::vector<int> inverse(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        inverse[static_cast<std::size_t>(order[i]) - 1] = static_cast<int>(i) + 1;
    }
    return inverse;
}

// Sorts the table and leaves in `order` the full permutation, which the undo and redo commands
// need later. The plan is made before the rows move. Only the column goes into the step, so a
// replay has to work out the order again from the same rows.
JournalStep SortBy(Table& table, int column, std::vector<int>& order)
{
    const catalogue::SortPlan plan = catalogue::PlanSort(table, column);
    order = plan.order;
    // An empty order stands for rows that keep their places. It is written out as 1, 2, 3 and so
    // on, from 1 because row 0 is the header, so that it can be inverted and permuted like any
    // other.
    if (order.empty()) {
        for (int row = 1; row < table.RowCount(); ++row) {
            order.push_back(row);
        }
    }
    try {
        catalogue::ApplySort(table, plan);
    } catch (const catalogue::Error&) {
        // Stopped by a bad number, as the user saw it.
    }
    // Returned even when the sort was stopped, since the replay must stop at the same bad number
    // and leave the same rows.
    return SortStep(column);
}

// The commands are meant to run once each in this order, as each builds on the table left by the
// one before. Those that sort, undo or redo share the caller's `order`, which must outlive the
// list. `added` is local, so the lambdas that use it take a copy.
std::vector<Command> EveryCommandWithItsUndoAndRedo(std::vector<int>& order)
{
    const RowTexts added{W("Радиотелефон"), "Senao", W("Тайвань"), "7000", "1"};
    return {
        {"add",
         [=](Table& t) {
             t.Append(added);
             return AppendOne(added);
         }},
        {"undo add",
         [](Table& t) {
             // After the shrink RowCount equals the index of the row just removed: with rows 0 to
             // 5 the count goes from 6 to 5, and row 5 is the one deleted.
             t.SetRowCount(t.RowCount() - 1);
             return DeleteOne(t.RowCount());
         }},
        {"redo add",
         [=](Table& t) {
             t.Append(added);
             return AppendOne(added);
         }},
        {"change",
         [](Table& t) {
             // ChangeCell works on the current cell, so the cell is chosen first. The undo below
             // names its cell and leaves the current one alone.
             t.SetCurrent(1, 2);
             t.ChangeCell(W("ТА-11"));
             return SetCell(1, 2, W("ТА-11"));
         }},
        {"undo change",
         [](Table& t) {
             t.SetCells(1, 2, W("ТА-68"));
             return SetCell(1, 2, W("ТА-68"));
         }},
        {"delete",
         [](Table& t) {
             t.SetCurrent(0, 2);
             t.DeleteRow();
             return DeleteOne(2);
         }},
        {"undo delete",
         [](Table& t) {
             const RowTexts row{W("Дисковый"), W("ТА-68"), W("Россия"), "990", "12"};
             t.InsertRow(2, row);
             return InsertOne(2, row);
         }},
        {"sort by model", [&](Table& t) { return SortBy(t, catalogue::ModelColumn, order); }},
        {"undo sort",
         [&](Table& t) {
             // `order` still holds what the sort before it left. The way back cannot be derived
             // from a column, so the step carries the whole permutation.
             t.PermuteDataRows(Inverse(order));
             return Permute(Inverse(order));
         }},
        {"redo sort",
         [&](Table& t) {
             t.PermuteDataRows(order);
             return Permute(order);
         }},
        {"bad price",
         [](Table& t) {
             // Column 3 is the price, and a word there is what stops the next sort.
             t.SetCells(3, 3, W("много"));
             return SetCell(3, 3, W("много"));
         }},
        {"sort by price, stopped by it",
         [&](Table& t) { return SortBy(t, catalogue::PriceColumn, order); }},
        {"undo stopped sort",
         [&](Table& t) {
             t.PermuteDataRows(Inverse(order));
             return Permute(Inverse(order));
         }},
        {"sort by quantity, stopped",
         [&](Table& t) { return SortBy(t, catalogue::QuantityColumn, order); }},
    };
}

TEST_F(RecoveryCopyTest, EveryStepAndItsUndoAndRedoReplaysToTheTableAsItIs)
{
    Table live = ThreeRows();
    // The word in the quantity column is there for the last command, a sort by quantity that has
    // to stop.
    live.Append({"x", "y", "z", "100", W("штук")});
    RecoveryCopy copy(Folder());
    StartCopy(copy, live);
    std::vector<int> order;
    // The journal is never started afresh in this loop, so each read replays all the steps so far
    // from the first base, and the first command that goes wrong is named by the trace.
    for (const Command& command : EveryCommandWithItsUndoAndRedo(order)) {
        SCOPED_TRACE(command.name);
        copy.Record(WithCurrentOf(command.run(live), live));
        copy.Flush();
        EXPECT_TRUE(copy.UpToDate());
        const RecoveredWork work = rec::ReadRecoveryCopy(copy.File());
        ExpectSameTable(live, work.table);
        EXPECT_FALSE(work.partial);
    }
}

TEST_F(RecoveryCopyTest, NewBaseDropsTheStepsBeforeItAndKeepsThoseAfter)
{
    RecoveryCopy copy(Folder());
    StartCopy(copy, ThreeRows());
    copy.Record(DeleteOne(1));
    // The ticket draws the line: the deletion above belongs to the old base, the row appended
    // below to the new one.
    const std::uint64_t ticket = copy.BeginBase();
    Table searched = testsupport::MakeTable({{"1", "2", "3", "4", "5"}});
    searched.PrintHeader();
    copy.Record(AppendOne({"6", "7", "8", "9", "10"}));
    copy.Flush(); // the base of the new steps is not written yet: nothing of them is claimed
    // Replaying the new step on the old base would give a table that never existed, so until the
    // new base is written the header counts no steps.
    EXPECT_EQ(copy.Header().stepCount, 0U);
    copy.WriteBaseFromTable(ticket, searched, CopyOrigin());
    copy.Flush();
    searched.Append({"6", "7", "8", "9", "10"});
    // The new base has one data row, so a replay of the earlier deletion would remove it and show
    // up here.
    const RecoveredWork work = rec::ReadRecoveryCopy(copy.File());
    ExpectSameTable(searched, work.table);
    EXPECT_FALSE(work.origin.hasName);
    // Once the second base is in place, the file of the first is gone.
    EXPECT_FALSE(fs::exists(rec::BaseFileOf(copy.File(), 1)));
}

TEST_F(RecoveryCopyTest, FolderIsTheUsersAloneAndRemoveLeavesNothing)
{
    RecoveryCopy copy(Folder());
    StartCopy(copy, ThreeRows());
    copy.Record(DeleteOne(1));
    copy.Flush();
    struct stat st
    {};
    ASSERT_EQ(::stat(Folder().c_str(), &st), 0);
    // The mask drops the file type and keeps the permission bits together with the set-id and
    // sticky bits, so none of those may be set either.
    EXPECT_EQ(st.st_mode & 07777, 0700U);
    // The journal file and the base file are separate, and each must be readable and writable by
    // its owner alone.
    for (const fs::path& file : {copy.File(), rec::BaseFileOf(copy.File(), 1)}) {
        ASSERT_EQ(::stat(file.c_str(), &st), 0) << file;
        EXPECT_EQ(st.st_mode & 07777, 0600U) << file;
    }
    copy.Remove();
    EXPECT_TRUE(testsupport::Entries(Folder()).empty());
}

} // namespace
