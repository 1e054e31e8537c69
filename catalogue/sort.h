#pragma once

#include "catalogue/progress.h"

namespace catalogue {

class Table;

// Puts the data rows into ascending order of `column`, stably; the header row and the current
// cell do not move. Columns 0..2 compare as unsigned bytes (a beginning of a text sorts before
// the text), columns 3 and 4 by the integer text rule as signed 32-bit values. A column
// outside 0..4 does nothing; fewer than two data rows do nothing and never throw.
//
// In columns 3 and 4 a cell that is not an integer throws Error with its
// NotAnIntegerMessage. It is the first such cell in row order, say in row f, and the table is
// then left as an exchange sort's first pass leaves it at that point: nothing moved for f = 1,
// else one bubble pass over rows 1..f-1 done (the largest of them, the last of equals, now in
// row f-1) and rows f.. untouched.
//
// With `progress`, its total is twice the number of data rows (the keys read, then the rows
// put in order) and it advances through both; a stop it asks for throws Cancelled within
// about a tenth of a second and leaves the order exactly as it was before the call. The last
// step, moving the rows into their new order, is not broken off: a stop asked during it comes
// too late and the sort completes. The work is spread over the cores; the call returns when
// it is done, and the table must not be used meanwhile.
void Sort(Table& table, int column, Progress* progress = nullptr);

} // namespace catalogue
