#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>

#include "catalogue/table.h"
#include "catalogue/table_edit.h"

namespace catalogue::recovery {

// The rows of a table that a worker writes as a recovery copy's base while the window's thread,
// which owns the table, goes on changing it, so that a new base (a search, its undo, a recovered
// list) costs the window no copy of the table. The base is the table as it stood when this
// object was made.
//
// The worker takes the rows a part at a time. The window brackets every edit of the table
// with AboutToApply (or AboutToChange) and Changed; it waits at most for the part being taken,
// which is a copy in memory, never a write to the disk. A change of rows the worker has already
// taken, or of rows past the base's end (an added row), leaves the base as it was: the worker waits
// while it is done, then goes on. A change that reaches a row not taken yet gives the base up: the
// worker stops, and the window starts a new base from the table as it then is.
class BaseRows
{
public:
    // About 1 MB of records.
    static constexpr int DefaultRowsPerPart = 10'000;

    // Window thread. The base is `table` as it is now; `table` outlives this object.
    explicit BaseRows(const Table& table, int rowsPerPart = DefaultRowsPerPart);
    BaseRows(const BaseRows&) = delete;
    BaseRows& operator=(const BaseRows&) = delete;
    ~BaseRows() = default;

    // The base's data rows and current cell, as they were when it was made.
    int DataRows() const { return end_ - 1; }
    int Col() const { return col_; }
    int Row() const { return row_; }

    // Window thread: table rows `first`..`last` are about to change (rows inserted or removed
    // at `first`, or a reset: `last` is INT_MAX, every later row moving). Returns true when the
    // base stands: the worker then reads nothing of the table until Changed. Returns false when
    // the base is given up (also when it was before); Changed is then not needed.
    bool AboutToChange(int first, int last);
    // Window thread: AboutToChange of the rows `edit` touches (catalogue::RowsTouchedBy), about
    // to be done to the table, which is still as it was.
    bool AboutToApply(const TableEdit& edit);
    // Window thread: the change announced by a true AboutToChange is done.
    void Changed();
    // Any thread: the base is no longer wanted; the worker stops at its next part.
    void GiveUp();

    // Worker: whether every data row is kept as a record, so that the base can be the records
    // Save would write, else the rows' texts. A first pass over the rows, a part at a time like
    // the rows themselves; std::nullopt once the base is given up.
    std::optional<bool> AllRecords();

    enum class Part
    {
        Taken,
        Finished,
        GivenUp,
    };
    // Worker, after AllRecords: appends the next part of the rows to `out`, as their records or
    // as their texts (catalogue/recovery/byte_codec.h, PutRow). Returns Finished, appending
    // nothing, once every row is taken.
    Part TakePart(bool asRecords, std::string& out);

private:
    // Waits, holding `lock`, while a change is being done; false once the base is given up.
    bool WaitForTable(std::unique_lock<std::mutex>& lock);

    const Table& table_;
    const int rowsPerPart_;
    const int end_;
    const int col_;
    const int row_;

    std::mutex mutex_;
    // Changes waiting for the lock, which the first pass lets in between its parts.
    std::atomic<int> waiting_{0};
    std::condition_variable tableFree_;
    // Changes announced and not yet done (a change may announce another inside it).
    int changing_ = 0;
    bool givenUp_ = false;
    // Whether the first pass is over; rows before next_ have been passed by the current pass.
    bool passed_ = false;
    int next_ = 1;
};

} // namespace catalogue::recovery
