#pragma once

#include <cstdint>
#include <exception>

#include "catalogue/error.h"
#include "catalogue/recovery/file_identity.h"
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
    // The Error that ended the read part-way, to throw (as it was thrown) once the change is
    // done: the rows read until then are the change. Kept, not thrown, so that they still reach
    // the table. Empty when the read was whole.
    std::exception_ptr error;
    // A search: how many records of the file it tested, the complete records it read (all of
    // them unless it failed part-way). 0 for a load.
    std::uint64_t recordsTested = 0;
    // A load that found an in-place save of the file cut short by a kill, and finished it before
    // it read the file: the window tells the user once.
    bool finishedInterruptedSave = false;
    // A load's: the identity of the file read, from the descriptor the records were read by once
    // the read was done (of what the name held then where an interrupted save's redo copy was
    // read in the file's place). A search leaves it empty.
    recovery::Identity identity;
};

// Does the read's change to `table`; `read.rows` is left with the header row alone. Reports
// nothing: the caller throws `read.error` when it has one.
void ApplyRead(TableRead& read, Table& table);

// The error a read keeps for an exception caught part-way (call it inside a catch): an Error
// as it is, memory running out (std::bad_alloc, std::length_error) as OutOfMemory; anything
// else is thrown on.
std::exception_ptr CaughtReadError();

} // namespace catalogue
