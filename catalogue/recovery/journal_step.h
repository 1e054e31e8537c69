#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/table.h"

namespace catalogue::recovery {

// One change of the table, as the recovery journal keeps it: only what it takes to do the
// change again on the table before it, never a copy of the table. An undo or a redo is
// recorded as the change it makes (the undo of an add as a Delete of its row, of a delete as
// an Insert, of a change as a SetCell of the former text, of a sort as the Permute that gives
// the former order back). A search, Create or Open is no step: it starts a new base.
struct JournalStep
{
    enum class Kind : std::uint8_t
    {
        Append = 1,  // texts added as a new last row (Add, redo of an Add)
        Insert = 2,  // texts put in as data row `row`, later rows moving down (undo of Delete)
        Delete = 3,  // data row `row` taken out (Delete, undo of an Add)
        SetCell = 4, // cell (`col`, `row`) given `text` (Change, its undo and redo)
        Sort = 5,    // catalogue::Sort by column `col`, a sort a bad number stopped included
        Permute = 6, // data row i + 1 takes what data row order[i] held (undo of a sort)
    };

    Kind kind = Kind::Append;
    int col = 0;
    int row = 0;
    RowTexts texts;
    std::string text;
    std::vector<int> order;
    // The current cell after the step, when the caller gives it; -1 for none.
    int currentCol = -1;
    int currentRow = -1;

    static JournalStep Append(RowTexts texts);
    static JournalStep Insert(int row, RowTexts texts);
    static JournalStep Delete(int row);
    static JournalStep SetCell(int col, int row, std::string text);
    static JournalStep Sort(int column);
    static JournalStep Permute(std::vector<int> order);
    // The step with the current cell of `table` (as it is after the step) to restore.
    JournalStep&& WithCurrentOf(const Table& table) &&;
};

// The step's bytes (little-endian numbers, texts as a 4-byte length and their bytes), appended
// to `out`.
void EncodeStep(const JournalStep& step, std::string& out);
// The step that EncodeStep wrote as `bytes`, or std::nullopt for bytes that are no step.
std::optional<JournalStep> DecodeStep(std::string_view bytes);

// Does the step to `table`; false, the table then unchanged, when it does not fit the table (a
// row that does not exist, an order that is no permutation of its rows). A sort stopped by a
// bad number does what Sort does and counts as done.
bool ApplyStep(const JournalStep& step, Table& table);

} // namespace catalogue::recovery
