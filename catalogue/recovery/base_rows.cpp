/*
 * Hands a table's rows to a worker in parts while the owning thread goes on editing. One mutex
 * guards the cursor, the count of running changes and the give-up flag, and the worker holds it
 * for a whole part, so it reads rows only between changes. AllRecords has to finish first: it
 * rewinds the cursor that TakePart then moves on.
 */
#include "catalogue/recovery/base_rows.h"

#include <algorithm>

#include "catalogue/recovery/byte_codec.h"

namespace catalogue::recovery {

BaseRows::BaseRows(const Table& table, int rowsPerPart)
    : table_(table), rowsPerPart_(std::max(rowsPerPart, 1)), end_(table.RowCount()),
      col_(table.Col()), row_(table.Row())
{}

bool BaseRows::AboutToChange(int first, int last)
{
    // Raised before the lock is asked for, so that AllRecords, which holds the mutex between
    // parts, sees the change and waits; lowered under the mutex, so that its wait cannot miss the
    // notification.
    waiting_.fetch_add(1);
    const std::lock_guard lock(mutex_);
    waiting_.fetch_sub(1);
    tableFree_.notify_all();
    if (givenUp_) {
        return false;
    }
    // Until the first pass is over, no row is taken: what it found could change under it.
    const int untaken = passed_ ? next_ : 1;
    // With end_ 101 and next_ 41 after the first pass, a change of rows 10 to 40 stands, one of 10
    // to 41 gives the base up, and one from 101 on stands.
    if (first < end_ && last >= untaken && untaken < end_) {
        givenUp_ = true;
        tableFree_.notify_all();
        return false;
    }
    ++changing_;
    return true;
}

bool BaseRows::AboutToApply(const TableEdit& edit)
{
    const TouchedRows rows = RowsTouchedBy(edit, table_);
    return AboutToChange(rows.first, rows.last);
}

void BaseRows::Changed()
{
    const std::lock_guard lock(mutex_);
    if (changing_ > 0 && --changing_ == 0) {
        tableFree_.notify_all();
    }
}

void BaseRows::GiveUp()
{
    const std::lock_guard lock(mutex_);
    givenUp_ = true;
    tableFree_.notify_all();
}

bool BaseRows::WaitForTable(std::unique_lock<std::mutex>& lock)
{
    tableFree_.wait(lock, [this] { return givenUp_ || changing_ == 0; });
    return !givenUp_;
}

std::optional<bool> BaseRows::AllRecords()
{
    std::unique_lock lock(mutex_);
    while (next_ < end_) {
        if (!WaitForTable(lock)) {
            return std::nullopt;
        }
        const int stop = std::min(end_, next_ + rowsPerPart_);
        for (; next_ < stop; ++next_) {
            if (!table_.StoredRecord(next_)) {
                next_ = 1;
                passed_ = true;
                return false;
            }
        }
        // A change waiting for the lock is let in before the next part, not after the pass.
        tableFree_.wait(lock, [this] { return waiting_.load() == 0 || givenUp_; });
    }
    // A give-up during the wait after the last part ends the loop without another WaitForTable, so
    // it is looked for here.
    if (givenUp_) {
        return std::nullopt;
    }
    next_ = 1;
    passed_ = true;
    return true;
}

BaseRows::Part BaseRows::TakePart(bool asRecords, std::string& out)
{
    std::unique_lock lock(mutex_);
    if (!WaitForTable(lock)) {
        return Part::GivenUp;
    }
    if (next_ >= end_) {
        return Part::Finished;
    }
    const int stop = std::min(end_, next_ + rowsPerPart_);
    for (; next_ < stop; ++next_) {
        if (asRecords) {
            // Dereferenced unchecked: asRecords requires that AllRecords returned true, and a
            // later change to an untaken row gives the base up.
            const auto record = *table_.StoredRecord(next_);
            out.append(record.data(), record.size());
        } else if (const RowTexts* kept = table_.KeptTexts(next_)) {
            PutRow(out, *kept);
        } else {
            PutRow(out, table_.RowAt(next_));
        }
    }
    return Part::Taken;
}

} // namespace catalogue::recovery
