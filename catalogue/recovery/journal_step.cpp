/*
 * Builds the steps of the recovery journal, turns them into bytes and back, and does them again on
 * a table. The named constructors fill the fields their kind uses, and EncodeStep writes just
 * those, after the kind and the current cell. DecodeStep reads them back in the same order through
 * DecodeBody, so a change to one side needs the same change to the other. ApplyStep runs a step
 * through DoStep and then restores the current cell.
 */
#include "catalogue/recovery/journal_step.h"

#include <stdexcept>
#include <utility>

#include "catalogue/error.h"
#include "catalogue/recovery/byte_codec.h"
#include "catalogue/sort.h"

namespace catalogue::recovery {

// The named constructors leave the fields their kind does not use at the defaults, and the current
// cell at -1 until WithCurrentOf sets it.
JournalStep JournalStep::Append(RowTexts texts)
{
    JournalStep step;
    step.kind = Kind::Append;
    step.texts = std::move(texts);
    return step;
}

JournalStep JournalStep::Insert(int row, RowTexts texts)
{
    JournalStep step;
    step.kind = Kind::Insert;
    step.row = row;
    step.texts = std::move(texts);
    return step;
}

JournalStep JournalStep::Delete(int row)
{
    JournalStep step;
    step.kind = Kind::Delete;
    step.row = row;
    return step;
}

JournalStep JournalStep::SetCell(int col, int row, std::string text)
{
    JournalStep step;
    step.kind = Kind::SetCell;
    step.col = col;
    step.row = row;
    step.text = std::move(text);
    return step;
}

JournalStep JournalStep::Sort(int column)
{
    JournalStep step;
    step.kind = Kind::Sort;
    step.col = column;
    return step;
}

JournalStep JournalStep::Permute(std::vector<int> order)
{
    JournalStep step;
    step.kind = Kind::Permute;
    step.order = std::move(order);
    return step;
}

// Call it on a temporary once the table has been changed, as in
// JournalStep::Delete(3).WithCurrentOf(table). It returns a reference into that temporary, so the
// result must be moved into a step or a parameter within the same expression.
JournalStep&& JournalStep::WithCurrentOf(const Table& table) &&
{
    currentCol = table.Col();
    currentRow = table.Row();
    return std::move(*this);
}

// A SetCell with the text "ab" takes 23 bytes: 1 for the kind, 8 for the current cell, 8 for
// column and row, 4 for the text length and 2 for the text.
void EncodeStep(const JournalStep& step, std::string& out)
{
    PutU8(out, static_cast<std::uint8_t>(step.kind));
    PutI32(out, step.currentCol);
    PutI32(out, step.currentRow);
    switch (step.kind) {
    case JournalStep::Kind::Append:
        PutRow(out, step.texts);
        break;
    case JournalStep::Kind::Insert:
        PutI32(out, step.row);
        PutRow(out, step.texts);
        break;
    case JournalStep::Kind::Delete:
        PutI32(out, step.row);
        break;
    case JournalStep::Kind::SetCell:
        PutI32(out, step.col);
        PutI32(out, step.row);
        PutText(out, step.text);
        break;
    case JournalStep::Kind::Sort:
        PutI32(out, step.col);
        break;
    case JournalStep::Kind::Permute:
        // The count goes first because DecodeBody must know how many numbers to read.
        PutU32(out, static_cast<std::uint32_t>(step.order.size()));
        PutI32s(out, step.order);
        break;
    }
}

namespace {

bool DecodeBody(ByteReader& in, JournalStep& step)
{
    switch (step.kind) {
    case JournalStep::Kind::Append:
        return in.Row(step.texts);
    case JournalStep::Kind::Insert:
        return in.I32(step.row) && in.Row(step.texts);
    case JournalStep::Kind::Delete:
        return in.I32(step.row);
    case JournalStep::Kind::SetCell:
        return in.I32(step.col) && in.I32(step.row) && in.Text(step.text);
    case JournalStep::Kind::Sort:
        return in.I32(step.col);
    case JournalStep::Kind::Permute: {
        std::uint32_t count = 0;
        return in.U32(count) && in.I32s(count, step.order);
    }
    }
    return false;
}

} // namespace

std::optional<JournalStep> DecodeStep(std::string_view bytes)
{
    ByteReader in(bytes);
    JournalStep step;
    std::uint8_t kind = 0;
    // The range is checked before the cast below, so that no value outside the enumeration gets
    // into a step. A new kind has to raise the upper limit here.
    if (!in.U8(kind) || kind < 1 || kind > 6 || !in.I32(step.currentCol) ||
        !in.I32(step.currentRow)) {
        return std::nullopt;
    }
    step.kind = static_cast<JournalStep::Kind>(kind);
    // Bytes left over after the body make the whole step invalid, just as missing ones do.
    if (!DecodeBody(in, step) || !in.AtEnd()) {
        return std::nullopt;
    }
    return step;
}

namespace {

bool IsDataRow(const Table& table, int row)
{
    // Row 0 holds the captions, so a table with a RowCount of 4 has data rows 1 to 3.
    return row >= 1 && row < table.RowCount();
}

void DoStep(const JournalStep& step, Table& table)
{
    switch (step.kind) {
    case JournalStep::Kind::Append:
        table.Append(step.texts);
        break;
    case JournalStep::Kind::Insert:
        table.InsertRow(step.row, step.texts);
        break;
    case JournalStep::Kind::Delete:
        // Checked before the current cell moves, so that a refused step leaves the table as it
        // was.
        if (!IsDataRow(table, step.row)) {
            throw std::out_of_range("no such row");
        }
        // DeleteRow takes no row number; it works on the current row, which is therefore set
        // first.
        table.SetCurrent(table.Col(), step.row);
        table.DeleteRow();
        break;
    case JournalStep::Kind::SetCell:
        table.SetCells(step.col, step.row, step.text);
        break;
    case JournalStep::Kind::Sort:
        try {
            catalogue::Sort(table, step.col);
        } catch (const Error&) {
            // The bad number stopped the sort where it stopped it the first time.
        }
        break;
    case JournalStep::Kind::Permute:
        table.PermuteDataRows(step.order);
        break;
    }
}

} // namespace

bool ApplyStep(const JournalStep& step, Table& table)
{
    // These two exception types mean that the step does not fit the table; others pass through to
    // the caller.
    try {
        DoStep(step, table);
    } catch (const std::out_of_range&) {
        return false;
    } catch (const std::invalid_argument&) {
        return false;
    }
    // A negative column means that no cell was recorded. Failing to restore one does not undo the
    // step or make it count as failed.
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
