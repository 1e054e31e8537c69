#pragma once

#include <array>
#include <filesystem>
#include <string>

#include "catalogue/progress.h"
#include "catalogue/table.h"
#include "catalogue/table_read.h"

namespace catalogue {

struct Criterion
{
    bool on = false;
    std::string text;
};
// Criteria 0..4 test Kind, Model, Maker, Price and Quantity.
using Criteria = std::array<Criterion, ColumnCount>;

// Shows in the table the records of `file` that meet every switched-on criterion. Texts are
// compared whole with AnsiSameText (not trimmed, not cut to 30); numbers by value, the
// criterion's text converted by the integer text rule when the first record reaches that test.
// The m-th matching record sets the row count to m + 1 and fills row m, so k >= 1 matches leave
// rows 1..k and row count k + 1; no match leaves the table as it was.
// An empty name, a name with no file behind it, or one that is no regular file (a folder, a
// FIFO, a device, a socket): does nothing, at once. Throws Error:
//   a numeric criterion that is not an integer, when a record first reaches it;
//   opening or reading failing as in Load ("File access denied", "Read beyond end of file"
//     for a short last record, ...); the rows already written stay.
// The rows found are built apart and put in place at the end (or at one of the failures
// above). With `progress`, its total is the number of complete records of the file and it
// advances as they are read; a stop it asks for throws Cancelled within about a tenth of a
// second and leaves the table exactly as it was before the call.
void Search(const std::filesystem::path& file, const Criteria& criteria, Table& table,
            Progress* progress = nullptr);

// Search in two steps, as ReadDataFile for Load: ReadMatches reads the file and touches no
// table; ApplyRead then puts the matches in place, and the read's error, when it has one, is
// what Search throws after that (memory running out part-way as "Out of memory"). A stop
// (Cancelled) is thrown by ReadMatches itself.
TableRead ReadMatches(const std::filesystem::path& file, const Criteria& criteria,
                      Progress* progress = nullptr);

} // namespace catalogue
