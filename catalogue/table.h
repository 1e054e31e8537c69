#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace catalogue {

// The table's columns, in the order of the record's fields: three texts, then two numbers.
enum Column : int
{
    KindColumn,
    ModelColumn,
    MakerColumn,
    PriceColumn,
    QuantityColumn,
};
inline constexpr int ColumnCount = QuantityColumn + 1;

// Whether `column` holds a number (the price, the quantity) rather than a text.
constexpr bool IsNumberColumn(int column)
{
    return column >= PriceColumn && column < ColumnCount;
}

using RowTexts = std::array<std::string, ColumnCount>;

// The five header captions, Windows-1251 bytes: Тип, Наименование, Фирма изготовитель,
// Цена, руб, Количество.
const std::array<std::string_view, ColumnCount>& HeaderCaptions();

// The catalogue table: five columns of Windows-1251 texts, row 0 the header row, rows
// 1..RowCount()-1 the data rows. The table never fails on user data; it throws
// std::out_of_range only when called with a column or row that does not exist, which is a
// fault of the caller.
//
// Current cell (Col(), Row()): while data rows exist (RowCount() >= 2) Row() lies in
// 1..RowCount()-1; with the header row alone (RowCount() == 1) Row() is 0 and there is no
// current data row. When the count becomes >= 2 again the current row becomes 1. Col()
// is always in 0..4 and only SetCurrent changes it.
class Table
{
public:
    // Row count 2 (header and one data row), every cell empty, current cell (0, 1).
    Table();

    // Throws std::out_of_range for col outside 0..4 or row outside 0..RowCount()-1.
    const std::string& Cells(int col, int row) const;
    void SetCells(int col, int row, std::string text);

    int RowCount() const { return static_cast<int>(rows_.size()); }
    // A count below 1 gives 1. Lowering drops the rows at and beyond the new count; when the
    // current row is dropped the current cell moves to the new last row, same column.
    // Raising adds empty rows at the end.
    void SetRowCount(int count);
    // Row dst takes the texts of row src in all five columns; row src is unchanged.
    // Throws std::out_of_range for a row that does not exist.
    void AssignRow(int dst, int src);

    int Col() const { return col_; }
    int Row() const { return row_; }
    // Selects a cell. Throws std::out_of_range unless col is in 0..4 and row is a data row
    // (or row is 0 while RowCount() == 1): the header row cannot be selected.
    void SetCurrent(int col, int row);

    // Writes the five captions into row 0.
    void PrintHeader();
    // Adds one row at the end holding the texts unchanged (no cutting to 30). The current cell
    // stays, except that with RowCount() == 1 before, the current row becomes 1.
    void Append(RowTexts texts);
    // Puts `texts` in as data row `row` (1..RowCount()), the rows from there on moving down one;
    // the current cell stays, except that with RowCount() == 1 before, the current row becomes
    // 1. Throws std::out_of_range for a row outside 1..RowCount(), the table then unchanged.
    void InsertRow(int row, RowTexts texts);
    // Deletes the current row: later rows move up one, the count drops by one, and the current
    // cell moves to the new last row if it was the last one. With RowCount() == 1 it does nothing.
    void DeleteRow();
    // Writes the current cell, any text. With RowCount() == 1 it does nothing.
    void ChangeCell(std::string text);
    // Row count 2 and row 1 emptied; the header row is not touched.
    void StartNewList();
    // Exchanges Cells(col, row) and Cells(col, row + 1). Throws std::out_of_range unless both
    // rows exist and col is in 0..4.
    void SwapCells(int row, int col);

    // Helpers for bulk work (loading, sorting, the window's model). None of them moves the
    // current cell.
    // Makes room for `count` rows so that raising the count up to it does not reallocate.
    void Reserve(int count);
    // The whole row; throws std::out_of_range for a row that does not exist.
    const RowTexts& RowAt(int row) const;
    // Replaces a whole row; throws std::out_of_range for a row that does not exist.
    void SetRow(int row, RowTexts texts);
    // Reorders the data rows by moving, not copying: afterwards data row i + 1 holds what
    // data row order[i] held before. `order` must be a permutation of 1..RowCount()-1
    // (std::invalid_argument otherwise; the table is then unchanged).
    void PermuteDataRows(std::span<const int> order);
    // Replaces the data rows with those of `from` (its row 0 is ignored); the header row and
    // the current column stay, the current row becomes 1 (0 when `from` has no data row).
    // `from` is left with the header row alone. This is how an operation that builds its rows
    // apart (a load, a search) puts them in place in one step at its end.
    void TakeDataRows(Table&& from);

private:
    void CheckRow(int row) const;
    static void CheckCol(int col);
    void FixCurrentRow();

    std::vector<RowTexts> rows_;
    int col_ = 0;
    int row_ = 1;
};

} // namespace catalogue
