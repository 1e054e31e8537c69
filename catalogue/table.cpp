#include "catalogue/table.h"

#include <stdexcept>
#include <utility>

namespace catalogue {

namespace {

// Asks the processor to fetch the row's five texts (160 bytes) into the cache for reading. A
// hint only, and a built-in of GCC and Clang: other compilers go without it, and the sort
// then takes about twice as long on a million rows.
void PrefetchRow(const RowTexts& row)
{
#if defined(__GNUC__) || defined(__clang__)
    const char* at = reinterpret_cast<const char*>(&row);
    __builtin_prefetch(at, 0);
    __builtin_prefetch(at + 64, 0);
    __builtin_prefetch(at + 128, 0);
#else
    static_cast<void>(row);
#endif
}

} // namespace

const std::array<std::string_view, ColumnCount>& HeaderCaptions()
{
    // Windows-1251 bytes, so that the table holds the same code page as the data files.
    static constexpr std::array<std::string_view, ColumnCount> captions = {
        "\xD2\xE8\xEF",
        "\xCD\xE0\xE8\xEC\xE5\xED\xEE\xE2\xE0\xED\xE8\xE5",
        "\xD4\xE8\xF0\xEC\xE0\x20\xE8\xE7\xE3\xEE\xF2\xEE\xE2\xE8\xF2\xE5\xEB\xFC",
        "\xD6\xE5\xED\xE0\x2C\x20\xF0\xF3\xE1",
        "\xCA\xEE\xEB\xE8\xF7\xE5\xF1\xF2\xE2\xEE",
    };
    return captions;
}

Table::Table() : rows_(2) {}

void Table::CheckCol(int col)
{
    if (col < 0 || col >= ColumnCount) {
        throw std::out_of_range("catalogue::Table: column " + std::to_string(col));
    }
}

void Table::CheckRow(int row) const
{
    if (row < 0 || row >= RowCount()) {
        throw std::out_of_range("catalogue::Table: row " + std::to_string(row) + " of " +
                                std::to_string(RowCount()));
    }
}

void Table::FixCurrentRow()
{
    const int count = RowCount();
    if (count == 1) {
        row_ = 0;
    } else if (row_ == 0) {
        row_ = 1;
    } else if (row_ >= count) {
        row_ = count - 1;
    }
}

const std::string& Table::Cells(int col, int row) const
{
    CheckCol(col);
    CheckRow(row);
    return rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
}

void Table::SetCells(int col, int row, std::string text)
{
    CheckCol(col);
    CheckRow(row);
    rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] = std::move(text);
}

void Table::SetRowCount(int count)
{
    if (count < 1) {
        count = 1;
    }
    rows_.resize(static_cast<std::size_t>(count));
    FixCurrentRow();
}

void Table::AssignRow(int dst, int src)
{
    CheckRow(dst);
    CheckRow(src);
    if (dst != src) {
        rows_[static_cast<std::size_t>(dst)] = rows_[static_cast<std::size_t>(src)];
    }
}

void Table::SetCurrent(int col, int row)
{
    CheckCol(col);
    CheckRow(row);
    if (row == 0 && RowCount() > 1) {
        throw std::out_of_range("catalogue::Table: the header row cannot be selected");
    }
    col_ = col;
    row_ = row;
}

void Table::PrintHeader()
{
    const auto& captions = HeaderCaptions();
    for (int c = 0; c < ColumnCount; ++c) {
        rows_[0][static_cast<std::size_t>(c)] = std::string(captions[static_cast<std::size_t>(c)]);
    }
}

void Table::Append(RowTexts texts)
{
    rows_.push_back(std::move(texts));
    FixCurrentRow();
}

void Table::InsertRow(int row, RowTexts texts)
{
    if (row < 1 || row > RowCount()) {
        throw std::out_of_range("catalogue::Table: no row " + std::to_string(row) +
                                " to insert before, of " + std::to_string(RowCount()));
    }
    rows_.insert(rows_.begin() + row, std::move(texts));
    FixCurrentRow();
}

void Table::DeleteRow()
{
    if (RowCount() == 1) {
        return;
    }
    // Moving the later rows up one is what the row-by-row assignment leaves, without copies.
    auto first = rows_.begin() + row_;
    std::move(first + 1, rows_.end(), first);
    rows_.pop_back();
    FixCurrentRow();
}

void Table::ChangeCell(std::string text)
{
    if (RowCount() == 1) {
        return;
    }
    rows_[static_cast<std::size_t>(row_)][static_cast<std::size_t>(col_)] = std::move(text);
}

void Table::StartNewList()
{
    SetRowCount(2);
    rows_[1] = RowTexts{};
}

void Table::SwapCells(int row, int col)
{
    CheckCol(col);
    CheckRow(row);
    CheckRow(row + 1);
    const auto c = static_cast<std::size_t>(col);
    rows_[static_cast<std::size_t>(row)][c].swap(rows_[static_cast<std::size_t>(row) + 1][c]);
}

void Table::Reserve(int count)
{
    if (count > 0) {
        rows_.reserve(static_cast<std::size_t>(count));
    }
}

const RowTexts& Table::RowAt(int row) const
{
    CheckRow(row);
    return rows_[static_cast<std::size_t>(row)];
}

void Table::SetRow(int row, RowTexts texts)
{
    CheckRow(row);
    rows_[static_cast<std::size_t>(row)] = std::move(texts);
}

void Table::PermuteDataRows(std::span<const int> order)
{
    const std::size_t dataRows = rows_.size() - 1;
    if (order.size() != dataRows) {
        throw std::invalid_argument("catalogue::Table::PermuteDataRows: wrong length");
    }
    std::vector<bool> seen(dataRows, false);
    for (const int src : order) {
        if (src < 1 || static_cast<std::size_t>(src) > dataRows ||
            seen[static_cast<std::size_t>(src) - 1]) {
            throw std::invalid_argument("catalogue::Table::PermuteDataRows: not a permutation");
        }
        seen[static_cast<std::size_t>(src) - 1] = true;
    }
    // Rows are moved in place along the cycles of the permutation, so no second table of
    // rows is allocated. Each cycle is listed first, which lets the scattered rows be
    // prefetched ahead of the moves instead of waiting for one cache miss after another.
    // `seen` now marks the rows still to be placed.
    std::vector<std::size_t> cycle;
    constexpr std::size_t ahead = 8;
    for (std::size_t start = 0; start < dataRows; ++start) {
        if (!seen[start]) {
            continue;
        }
        cycle.clear();
        for (std::size_t at = start; seen[at]; at = static_cast<std::size_t>(order[at]) - 1) {
            seen[at] = false;
            cycle.push_back(at + 1);
        }
        if (cycle.size() == 1) {
            continue;
        }
        RowTexts held = std::move(rows_[cycle[0]]);
        for (std::size_t j = 0; j + 1 < cycle.size(); ++j) {
            if (j + ahead < cycle.size()) {
                PrefetchRow(rows_[cycle[j + ahead]]);
            }
            rows_[cycle[j]] = std::move(rows_[cycle[j + 1]]);
        }
        rows_[cycle.back()] = std::move(held);
    }
}

void Table::TakeDataRows(Table&& from)
{
    from.rows_[0] = std::move(rows_[0]);
    rows_.swap(from.rows_);
    from.SetRowCount(1);
    FixCurrentRow();
    if (RowCount() > 1) {
        row_ = 1;
    }
}

} // namespace catalogue
