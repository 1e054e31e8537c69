/*
 * Turns table edits into journal bytes and back, and does them again on a table. JournalStepOf
 * takes what is worth keeping from an edit, EncodeStep writes it as kind, current cell and body,
 * DecodeStep reads these back in the same order, and ApplyStep does the edit and then selects the
 * cell. KindOf, PutBody and ReadBody together define the format: a change to the layout or to the
 * choice of kind in one must be made in the others, or written steps no longer read back.
 */
#include "catalogue/recovery/journal_step.h"

#include <stdexcept>
#include <utility>
#include <vector>

#include "catalogue/error.h"
#include "catalogue/overloaded.h"
#include "catalogue/recovery/byte_codec.h"

namespace catalogue::recovery {

namespace {

// The fewest bytes a row takes: five texts of length 0.
constexpr std::size_t LeastRowBytes = std::size_t{5} * 4;

void PutKind(std::string& out, StepKind kind)
{
    PutU8(out, static_cast<std::uint8_t>(kind));
}

void PutRows(std::string& out, const std::vector<RowTexts>& rows)
{
    // The count goes first, since ReadRows needs it to know how many rows follow.
    PutU32(out, static_cast<std::uint32_t>(rows.size()));
    for (const RowTexts& row : rows) {
        PutRow(out, row);
    }
}

void PutPositions(std::string& out, const std::vector<int>& positions)
{
    PutU32(out, static_cast<std::uint32_t>(positions.size()));
    PutI32s(out, positions);
}

// The kind, and what the kind holds, of an edit that has a one-row kind and a many-rows kind.
void PutBody(std::string& out, const TableEdit& edit)
{
    std::visit(Overloaded{
                   [&out](const AppendRows& rows) {
                       // The test must match the one in KindOf, as the kind byte alone tells
                       // ReadBody whether a count precedes the rows. An empty list takes the other
                       // branch and is written as a count of 0.
                       if (rows.rows.size() == 1) {
                           PutRow(out, rows.rows.front());
                       } else {
                           PutRows(out, rows.rows);
                       }
                   },
                   [&out](const InsertRows& rows) {
                       // Both lists must hold exactly one entry for the short form. One row with
                       // two positions goes out as InsertMany, where each list carries its own
                       // count.
                       if (rows.rows.size() == 1 && rows.positions.size() == 1) {
                           PutI32(out, rows.positions.front());
                           PutRow(out, rows.rows.front());
                       } else {
                           PutPositions(out, rows.positions);
                           PutRows(out, rows.rows);
                       }
                   },
                   [&out](const SetCellText& cell) {
                       PutI32(out, cell.col);
                       PutI32(out, cell.row);
                       PutText(out, cell.text);
                   },
                   [&out](const DeleteRows& rows) {
                       if (rows.positions.size() == 1) {
                           PutI32(out, rows.positions.front());
                       } else {
                           PutPositions(out, rows.positions);
                       }
                   },
                   [&out](const ReorderRows& order) {
                       // A sort is written as its column alone; any other reordering needs the
                       // whole order, four bytes a row after the count.
                       if (order.sortColumn) {
                           PutI32(out, *order.sortColumn);
                       } else {
                           PutPositions(out, order.order);
                       }
                   },
                   [](const ReplaceRows& /*rows*/) {},
               },
               edit);
}

// Picks the kind from the edit's type and, for rows added, inserted or deleted, from how many
// there are: deleting one row gives Delete, deleting none or three gives DeleteMany.
StepKind KindOf(const TableEdit& edit)
{
    return std::visit(
        Overloaded{
            [](const AppendRows& rows) {
                return rows.rows.size() == 1 ? StepKind::Append : StepKind::AppendMany;
            },
            [](const InsertRows& rows) {
                return rows.rows.size() == 1 && rows.positions.size() == 1 ? StepKind::Insert
                                                                           : StepKind::InsertMany;
            },
            [](const SetCellText& /*cell*/) { return StepKind::SetCell; },
            [](const DeleteRows& rows) {
                return rows.positions.size() == 1 ? StepKind::Delete : StepKind::DeleteMany;
            },
            [](const ReorderRows& order) {
                return order.sortColumn ? StepKind::Sort : StepKind::Permute;
            },
            [](const ReplaceRows& /*rows*/) -> StepKind {
                throw std::invalid_argument("a replace of the table is no journal step");
            },
        },
        edit);
}

bool ReadRows(ByteReader& in, std::vector<RowTexts>& rows)
{
    std::uint32_t count = 0;
    // The count is checked against the bytes left before the resize, so a damaged count cannot ask
    // for a huge allocation. With 45 bytes left at most 45 / 20 = 2 rows can follow, and a count
    // of 3 is refused.
    if (!in.U32(count) || count > in.Left() / LeastRowBytes) {
        return false;
    }
    rows.resize(count);
    for (RowTexts& row : rows) {
        if (!in.Row(row)) {
            return false;
        }
    }
    return true;
}

bool ReadPositions(ByteReader& in, std::vector<int>& positions)
{
    std::uint32_t count = 0;
    return in.U32(count) && in.I32s(count, positions);
}

// Reads what PutBody wrote for the kind. The && chains run from left to right, so the fields must
// stand in the order they were written, and the first one that does not read back ends the step
// with std::nullopt.
std::optional<TableEdit> ReadBody(ByteReader& in, StepKind kind)
{
    switch (kind) {
    case StepKind::Append: {
        AppendRows rows{std::vector<RowTexts>(1)};
        return in.Row(rows.rows.front()) ? std::optional<TableEdit>(std::move(rows)) : std::nullopt;
    }
    case StepKind::Insert: {
        // The lists are made with one element each, so that front() has a place to read into.
        InsertRows rows{std::vector<int>(1), std::vector<RowTexts>(1)};
        return in.I32(rows.positions.front()) && in.Row(rows.rows.front())
                   ? std::optional<TableEdit>(std::move(rows))
                   : std::nullopt;
    }
    case StepKind::Delete: {
        DeleteRows rows{std::vector<int>(1)};
        return in.I32(rows.positions.front()) ? std::optional<TableEdit>(std::move(rows))
                                              : std::nullopt;
    }
    case StepKind::SetCell: {
        SetCellText cell;
        return in.I32(cell.col) && in.I32(cell.row) && in.Text(cell.text)
                   ? std::optional<TableEdit>(std::move(cell))
                   : std::nullopt;
    }
    case StepKind::Sort: {
        int column = 0;
        // The order stays empty: only the column is known, and doing the step sorts the table
        // again by it.
        return in.I32(column) ? std::optional<TableEdit>(ReorderRows{{}, column, std::nullopt})
                              : std::nullopt;
    }
    case StepKind::Permute: {
        ReorderRows order;
        return ReadPositions(in, order.order) ? std::optional<TableEdit>(std::move(order))
                                              : std::nullopt;
    }
    case StepKind::AppendMany: {
        AppendRows rows;
        return ReadRows(in, rows.rows) ? std::optional<TableEdit>(std::move(rows)) : std::nullopt;
    }
    case StepKind::InsertMany: {
        InsertRows rows;
        return ReadPositions(in, rows.positions) && ReadRows(in, rows.rows)
                   ? std::optional<TableEdit>(std::move(rows))
                   : std::nullopt;
    }
    case StepKind::DeleteMany: {
        DeleteRows rows;
        return ReadPositions(in, rows.positions) ? std::optional<TableEdit>(std::move(rows))
                                                 : std::nullopt;
    }
    }
    // Reached only for a value that is none of the enumerators; DecodeStep turns those away before
    // it calls.
    return std::nullopt;
}

} // namespace

std::optional<JournalStep> JournalStepOf(const TableEdit& edit)
{
    // Must be caught here, as KindOf throws for a replace when the step is encoded.
    if (std::holds_alternative<ReplaceRows>(edit)) {
        return std::nullopt;
    }
    JournalStep step;
    if (const auto* order = std::get_if<ReorderRows>(&edit); order && order->sortColumn) {
        // A sort of the same rows gives the same order again: five bytes, where the order
        // would take four a row.
        step.edit = ReorderRows{{}, order->sortColumn, std::nullopt};
    } else {
        // Copies the alternative held, so the caller's edit keeps its contents and can still be
        // done. An order without a sort column is copied whole.
        step.edit = std::visit([](const auto& kind) -> TableEdit { return kind; }, edit);
    }
    return step;
}

// Setting cell (2, 5) to "ab" takes 23 bytes: 1 for the kind, 8 for the current cell, 8 for column
// and row, 4 for the text's length and 2 for the text. No length of the step itself is written, so
// the caller has to keep the boundaries between steps.
void EncodeStep(const JournalStep& step, std::string& out)
{
    // KindOf runs before anything is appended, so a replace throws with `out` unchanged.
    PutKind(out, KindOf(step.edit));
    PutI32(out, step.currentCol);
    PutI32(out, step.currentRow);
    PutBody(out, step.edit);
}

std::optional<JournalStep> DecodeStep(std::string_view bytes)
{
    ByteReader in(bytes);
    JournalStep step;
    std::uint8_t kind = 0;
    // The kind is checked while still a number: 0 and 10 are refused, 1 to 9 pass. The test relies
    // on Append being the lowest and DeleteMany the highest kind, so a kind added after DeleteMany
    // must move the upper bound.
    if (!in.U8(kind) || kind < static_cast<std::uint8_t>(StepKind::Append) ||
        kind > static_cast<std::uint8_t>(StepKind::DeleteMany) || !in.I32(step.currentCol) ||
        !in.I32(step.currentRow)) {
        return std::nullopt;
    }
    std::optional<TableEdit> edit = ReadBody(in, static_cast<StepKind>(kind));
    // Bytes left over after the body mean that this is no step EncodeStep wrote, even if all its
    // fields read back.
    if (!edit || !in.AtEnd()) {
        return std::nullopt;
    }
    step.edit = std::move(*edit);
    return step;
}

// Takes the step by value because the edit is moved out into Apply; a caller that still needs its
// step passes a copy.
bool ApplyStep(JournalStep step, Table& table)
{
    try {
        Apply(std::move(step.edit), table);
    } catch (const std::out_of_range&) {
        // The edit does not fit the table. The current cell is not touched either, and a replay of
        // the journal stops at this step.
        return false;
    } catch (const Error&) {
        // A sort refused for memory before it moved a row: the rows stay as they were.
    }
    // A column of -1 means that the step carries no cell. The selection comes after the edit
    // because the cell belongs to the table as the edit left it: a cell in a row just appended
    // would not fit before.
    if (step.currentCol >= 0) {
        try {
            table.SetCurrent(step.currentCol, step.currentRow);
        } catch (const std::out_of_range&) {
            // A cell that no longer fits: the table's own current cell stands.
        }
    }
    return true;
}

} // namespace catalogue::recovery
