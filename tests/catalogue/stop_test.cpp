// A load, search, save or sort asked to stop throws Cancelled and leaves everything as it was
// before the call: the table's rows, header and current cell, the file's bytes, the folder.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/catalogue.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/table_builder.h"

using catalogue::Cancelled;
using catalogue::Progress;
using catalogue::RowTexts;
using catalogue::Table;
using testsupport::DataRows;
using testsupport::MakeTable;
using testsupport::ReadBytes;

namespace {

namespace fs = std::filesystem;

// More rows than any operation handles between two looks at a stop (65536 at most), so that
// each one reports progress and then looks again before it ends.
constexpr int LargeRows = 150000;

// Rows in no order of any column; the model and the price differ from row to row.
std::vector<RowTexts> GeneratedRows(int count)
{
    std::vector<RowTexts> rows;
    rows.reserve(static_cast<std::size_t>(count));
    std::uint32_t x = 2463534242U;
    for (int i = 0; i < count; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        rows.push_back({"Kind" + std::to_string(x % 5), "Model-" + std::to_string(x),
                        "Maker" + std::to_string(x % 40), std::to_string(x % 100000),
                        std::to_string(i % 500)});
    }
    return rows;
}

// What a stopped operation must not change.
struct Snapshot
{
    std::vector<RowTexts> shownRows;
    RowTexts shownHeader;
    int col = 0;
    int row = 0;
    std::vector<RowTexts> largeRows;
    std::string fileBytes;
    std::vector<std::string> entries;

    bool operator==(const Snapshot&) const = default;
};

class Stop : public testsupport::ScratchFolder
{
public:
    void SetUp() override
    {
        ScratchFolder::SetUp();
        file_ = Path("stock.dat");
        large_ = MakeTable(GeneratedRows(LargeRows));
        catalogue::Save(file_, large_);
        // A different table to save over the file, so that a save that went through shows;
        // a price written "0050" keeps its rows as texts, which the save converts one by one.
        other_ = large_;
        other_.SetCells(3, 1, "0050");
        shown_ = MakeTable({{"a", "b", "c", "1", "2"}, {"d", "e", "f", "3", "4"}});
        shown_.PrintHeader();
        shown_.SetCurrent(2, 2);
    }

    Snapshot Take() const
    {
        return {DataRows(shown_), shown_.RowAt(0),  shown_.Col(), shown_.Row(),
                DataRows(large_), ReadBytes(file_), Entries()};
    }

    fs::path file_;
    Table large_; // sorted
    Table other_; // saved over file_
    Table shown_; // loaded into, searched into
};

struct Operation
{
    const char* name;
    std::function<void(Stop&, Progress*)> run;
};

const Operation operations[] = {
    {"Load", [](Stop& s, Progress* p) { catalogue::Load(s.file_, s.shown_, p); }},
    {"Search",
     [](Stop& s, Progress* p) { catalogue::Search(s.file_, catalogue::Criteria{}, s.shown_, p); }},
    {"Save", [](Stop& s, Progress* p) { catalogue::Save(s.file_, s.other_, p); }},
    {"SortByText", [](Stop& s, Progress* p) { catalogue::Sort(s.large_, 1, p); }},
    {"SortByNumber", [](Stop& s, Progress* p) { catalogue::Sort(s.large_, 3, p); }},
};

} // namespace

TEST_F(Stop, AskedBeforeTheCallChangesNothing)
{
    for (const Operation& op : operations) {
        SCOPED_TRACE(op.name);
        const Snapshot before = Take();
        Progress progress;
        progress.RequestStop();
        EXPECT_THROW(op.run(*this, &progress), Cancelled);
        EXPECT_TRUE(Take() == before);
    }
}

// Asks its Progress to stop at the first advance, from the thread that advanced, as the
// window's "Отмена" would at that moment; notes how far the operation was then.
class StopAtFirstAdvance : public catalogue::ProgressObserver
{
public:
    void Advanced(Progress& progress) noexcept override
    {
        if (!asked_.exchange(true)) {
            doneWhenAsked_.store(progress.Done());
            progress.RequestStop();
        }
    }
    bool Asked() const { return asked_.load(); }
    std::uint64_t DoneWhenAsked() const { return doneWhenAsked_.load(); }

private:
    std::atomic<bool> asked_{false};
    std::atomic<std::uint64_t> doneWhenAsked_{0};
};

// The stop comes once the operation has reported some progress. It is asked for from within
// that first report, so no thread races the operation: with LargeRows (more than any
// operation's rows between two looks at a stop) every operation looks again after its first
// report, before it changes anything, and must stop there.
TEST_F(Stop, AskedPartWayChangesNothing)
{
    for (const Operation& op : operations) {
        SCOPED_TRACE(op.name);
        const Snapshot before = Take();
        StopAtFirstAdvance observer;
        Progress progress(&observer);
        EXPECT_THROW(op.run(*this, &progress), Cancelled);
        EXPECT_TRUE(observer.Asked());
        EXPECT_GT(observer.DoneWhenAsked(), 0U);
        EXPECT_LT(progress.Done(), progress.Total());
        EXPECT_TRUE(Take() == before);
    }
}

TEST_F(Stop, WithoutAStopTheProgressReachesItsTotal)
{
    for (const Operation& op : operations) {
        SCOPED_TRACE(op.name);
        Progress progress;
        op.run(*this, &progress);
        EXPECT_GT(progress.Total(), 0U);
        EXPECT_EQ(progress.Done(), progress.Total());
    }
}
