/*
 * Puts the outcome of a read into the table, and turns the exception that stopped a read into one
 * that can be kept.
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
        table.TakeDataRows(std::move(read.rows));
        break;
    case TableRead::Change::RaiseToOneDataRow:
        // Lowers too: a table of 5 rows keeps only rows 0 and 1.
        table.SetRowCount(2);
        break;
    }
}

std::exception_ptr CaughtReadError()
{
    try {
        // Rethrows the exception being handled to sort it by type; with none, std::terminate is
        // called.
        throw;
    } catch (const Error&) {
        return std::current_exception();
    } catch (const std::bad_alloc&) {
        return std::make_exception_ptr(OutOfMemory());
    } catch (const std::length_error&) {
        return std::make_exception_ptr(OutOfMemory());
    }
}

} // namespace catalogue
