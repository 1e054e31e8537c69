#pragma once

// A load or a search run on a worker thread, while the grid goes on reading the table, fills a
// table apart from it; what the step did is then done to the grid's table on the window's
// thread, at once.

#include "catalogue/table.h"

namespace platform {

// Load and Search change the table they are given in two ways only: they put in place the rows
// they built (Table::TakeDataRows), or Load, for a file shorter than one record, sets the row
// count to 2. A TableApart stands in for the table while either runs and then tells which of
// them, if any, it took.
class TableApart
{
public:
    TableApart();

    // What Load or Search is given in place of the table.
    catalogue::Table& Stand() { return apart_; }

    // Once the step has ended, also by an error: does to `table` what the step did to
    // Stand(), exactly as the step would have done it to `table` itself, and says whether the
    // step changed anything. Stand() is left with no rows of the step.
    bool PutInPlace(catalogue::Table& table);

private:
    catalogue::Table apart_;
};

} // namespace platform
