#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "catalogue/table.h"
#include "catalogue/table_edit.h"

namespace catalogue::recovery {

// One change of the table as the recovery journal keeps it: the edit done (catalogue/
// table_edit.h), holding only what it takes to do it again on the table before it, never a
// copy of the table, and the current cell it left. An undo or a redo is kept as the edit it
// does. A replace (a search, its undo) is no step: it starts a new base.
struct JournalStep
{
    TableEdit edit;
    // The current cell after the step, when the caller gives it; -1 for none.
    int currentCol = -1;
    int currentRow = -1;
};

// What the journal keeps of `edit`, taken before the edit is done (which moves what it holds):
// a copy of the edit, but of a sort only its column; no current cell yet. std::nullopt for a
// replace.
std::optional<JournalStep> JournalStepOf(const TableEdit& edit);

// The step's kind on disk, the first byte of its bytes. The kinds 1 to 6 are those of every
// journal written so far and keep their bytes.
enum class StepKind : std::uint8_t
{
    Append = 1,     // one row added at the end
    Insert = 2,     // one row put in as data row `row`
    Delete = 3,     // data row `row` taken out
    SetCell = 4,    // cell (`col`, `row`) given a text
    Sort = 5,       // a sort by column `col`, a sort a bad number stopped included
    Permute = 6,    // data row i + 1 takes what data row order[i] held
    AppendMany = 7, // any other number of rows added at the end
    InsertMany = 8, // any other number of rows put in at their positions
    DeleteMany = 9, // any other number of data rows taken out
};

// The step's bytes (little-endian numbers, texts as a 4-byte length and their bytes): the
// kind, the current cell, then what the kind holds. Appended to `out`. Throws
// std::invalid_argument for a replace, which the journal does not keep.
void EncodeStep(const JournalStep& step, std::string& out);
// The step that EncodeStep wrote as `bytes`, or std::nullopt for bytes that are no step.
std::optional<JournalStep> DecodeStep(std::string_view bytes);

// Does the step to `table` (catalogue::Apply) and selects its current cell where it fits;
// false, the table then unchanged, when the edit does not fit the table (a row that does not
// exist, an order that is no permutation of its rows). A sort stopped by a bad number counts as
// done, the rows as far as it got; one refused for memory before it moved anything too, the
// rows as they were. Throws std::bad_alloc.
bool ApplyStep(JournalStep step, Table& table);

} // namespace catalogue::recovery
