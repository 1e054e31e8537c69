#pragma once

#include <cstdint>
#include <optional>

#include "catalogue/error.h"
#include "catalogue/table.h"

namespace catalogue {

// What a read of a data file (a load, a search) found, worked out on a worker thread while the
// window goes on showing the table, and then done to the table at once by ApplyRead on the
// window's thread.
struct TableRead
{
    // What the read does to the table.
    enum class Change
    {
        // Nothing: no record (a load) or no match (a search).
        None,
        // The data rows become those of `rows` (Table::TakeDataRows).
        ReplaceRows,
        // A load of a file shorter than one record: the row count is raised to 2, the new
        // row holding what it held.
        RaiseToOneDataRow,
    };
    Change change = Change::None;
    // The rows found, for ReplaceRows; its row 0 is ignored.
    Table rows;
    // The error that ended the read part-way, to report once the change is done: the rows
    // read until then are the change. Kept, not thrown, so that they still reach the table.
    std::optional<Error> error;
    // A search: how many records of the file it tested, the complete records it read (all of
    // them unless it failed part-way). 0 for a load.
    std::uint64_t recordsTested = 0;
    // A load that found an in-place save of the file cut short by a kill, and finished it before
    // it read the file: the window tells the user once.
    bool finishedInterruptedSave = false;
};

// Does the read's change to `table`; `read.rows` is left with the header row alone. Reports
// nothing: the caller throws `read.error` when it has one.
void ApplyRead(TableRead& read, Table& table);

// The error a read keeps for an exception caught part-way (call it inside a catch): an Error
// as it is, memory running out as "Out of memory"; anything else is thrown on.
Error CaughtReadError();

} // namespace catalogue
