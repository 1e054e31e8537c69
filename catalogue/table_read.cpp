/*
 * Puts a finished read's rows into the table, and turns an exception caught mid-read into a
 * storable Error.
 */
#include "catalogue/table_read.h"

#include <new>
#include <stdexcept>
#include <string>
#include <utility>

namespace catalogue {

void ApplyRead(TableRead& read, Table& table)
{
    switch (read.change) {
    case TableRead::Change::None:
        break;
    case TableRead::Change::ReplaceRows:
        // Moves the rows out, so applying the same read twice would leave no data rows.
        table.TakeDataRows(std::move(read.rows));
        break;
    case TableRead::Change::RaiseToOneDataRow:
        table.SetRowCount(2);
        break;
    }
}

Error CaughtReadError()
{
    try {
        // Rethrows the exception being handled so its type picks the handler; outside a catch this
        // ends in std::terminate.
        throw;
    } catch (const Error& error) {
        return error;
    } catch (const std::bad_alloc&) {
        return Error(std::string(OutOfMemoryMessage));
    } catch (const std::length_error&) {
        return Error(std::string(OutOfMemoryMessage));
    }
}

} // namespace catalogue
