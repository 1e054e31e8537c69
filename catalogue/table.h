#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "catalogue/columns.h"
#include "catalogue/file/record_layout.h"

namespace catalogue {

// The five header captions, Windows-1251 bytes: Тип, Наименование, Фирма изготовитель,
// Цена, руб, Количество.
const std::array<std::string_view, ColumnCount>& HeaderCaptions();

// The catalogue table: five columns of Windows-1251 texts, row 0 the header row, rows
// 1..RowCount()-1 the data rows. The table never fails on user data; it throws
// std::out_of_range only when called with a column or row that does not exist, which is a
// fault of the caller.
//
// A row whose texts are exactly what a data file record gives (texts of at most 30
// characters, price and quantity the decimal text of a 32-bit value, as every loaded row is)
// is kept as that 104-byte record; any other row as its five texts. Cells and RowAt return
// copies, made from the record where the row is kept as one, so that nothing they hand out
// can change under a reader: const members may be called from several threads at once (a
// worker saving or exporting while the window paints), as long as no member that changes the
// table runs beside them.
//
// Current cell (Col(), Row()): while data rows exist (RowCount() >= 2) Row() lies in
// 1..RowCount()-1; with the header row alone (RowCount() == 1) Row() is 0 and there is no
// current data row. When the count becomes >= 2 again the current row becomes 1. Col()
// is always in 0..4 and only SetCurrent changes it.
class Table
{
public:
    // The bytes of a data file record, laid out as catalogue/file/record_layout.h says.
    using Record = std::array<char, RecordSize>;
    // What a row kept as a record takes: the record and an empty pointer to texts it has not.
    static constexpr std::size_t BytesPerRow = sizeof(Record) + sizeof(std::unique_ptr<RowTexts>);

    // Row count 2 (header and one data row), every cell empty, current cell (0, 1).
    Table();
    Table(const Table& other);
    Table(Table&& other) noexcept = default;
    Table& operator=(const Table& other);
    Table& operator=(Table&& other) noexcept = default;
    ~Table() = default;

    // Throws std::out_of_range for col outside 0..4 or row outside 0..RowCount()-1.
    std::string Cells(int col, int row) const;
    void SetCells(int col, int row, std::string text);

    int RowCount() const { return static_cast<int>(records_.size()); }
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
    // Puts rows[i] in as data row positions[i] of the table afterwards, the rows from there on
    // moving down, in one pass over the rows after the first position. `positions` is strictly
    // ascending, from 1 up to RowCount() + rows.size() - 1, one a row. The current cell as
    // InsertRow leaves it. Throws std::out_of_range for positions that do not fit, std::bad_alloc
    // when memory runs out; the table is then unchanged.
    void InsertRows(std::span<const int> positions, std::vector<RowTexts> rows);
    // Takes out the data rows at `positions` (strictly ascending, 1..RowCount()-1), the later
    // rows moving up, in one pass, and returns their texts in that order. The current row stays
    // unless it no longer exists: then the new last row (0 with the header row alone). Throws
    // std::out_of_range for positions that do not fit, std::bad_alloc when memory runs out; the
    // table is then unchanged.
    std::vector<RowTexts> RemoveRows(std::span<const int> positions);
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
    RowTexts RowAt(int row) const;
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
    // Adds the data rows of `from` (its row 0 is ignored) after the last row, in their order,
    // moved, not copied: how rows built apart (a paste, an import) join the table. The current
    // cell stays, except that with RowCount() == 1 before and rows added, the current row
    // becomes 1. `from` is left with the header row alone. Throws std::bad_alloc, also for more
    // rows than a table counts, both tables then as they were.
    void AppendDataRows(Table&& from);

    // Replaces a row with what RecordTexts gives for `record`, without making the texts.
    // Throws std::out_of_range for a row that does not exist.
    void SetRecord(int row, std::span<const char, RecordSize> record);
    // SetRecord of many rows in two steps, for a load: PutRecordBytes copies the 104 bytes as
    // they are into a row raised by SetRowCount (not checked), then CleanRecords makes rows
    // first..end-1 what SetRecord would have (the unused bytes cleared), over all cores. A
    // row written by PutRecordBytes must not be read before it is cleaned.
    void PutRecordBytes(int row, std::span<const char, RecordSize> record)
    {
        std::copy(record.begin(), record.end(), records_[static_cast<std::size_t>(row)].begin());
    }
    void CleanRecords(int first, int end);
    // The row's texts when it is kept as texts (not as a record, not empty), else nullptr; valid
    // until the table changes. Safe alongside other const calls, and quick.
    const RowTexts* KeptTexts(int row) const;
    // The row as the record Save writes for it, when it is kept as one; std::nullopt for a row
    // kept as texts (use RowAt). Safe alongside other const calls, and quick.
    std::optional<std::span<const char, RecordSize>> StoredRecord(int row) const;
    // Data rows 1..RowCount()-1 as one run of records, when every one of them is kept as a
    // record (the file Save writes, byte for byte); std::nullopt otherwise.
    std::optional<std::span<const char>> StoredDataRecords() const;

private:
    void CheckRow(int row) const;
    static void CheckCol(int col);
    void FixCurrentRow();
    // The texts of a row that exists, made from its record if it is kept as one.
    RowTexts Texts(int row) const;
    // PermuteDataRows of a checked permutation.
    void MoveAlongCycles(std::span<const int> order);
    // Keeps `texts` as row `row`, as a record when they are exactly one's texts.
    void Store(int row, RowTexts texts);
    // Keeps `texts` as `record` and `kept`, the way Store keeps a row.
    static void Keep(RowTexts texts, Record& record, std::unique_ptr<RowTexts>& kept);

    // Row r is texts_[r] when that is set, else the record records_[r] (or, with the length
    // byte of its first text 0xFF, which no record has, a row of empty cells).
    // Room for `bytes` of rows, and giving it back (with the same `bytes`). A large block is
    // asked of the system in whole huge pages where it has them, so that the first writes
    // into a large load's rows take one fault every 2 MB rather than every 4 KB. Throws
    // std::bad_alloc.
    static void* AllocateRows(std::size_t bytes);
    static void FreeRows(void* at, std::size_t bytes) noexcept;
    // Rows raised into existence are written once, by several threads for many rows, so
    // that a large load or search does not wait for the memory to be cleared first.
    template <typename T>
    struct UnclearedAllocator : std::allocator<T>
    {
        template <typename U>
        struct rebind
        {
            using other = UnclearedAllocator<U>;
        };
        UnclearedAllocator() = default;
        template <typename U>
        explicit UnclearedAllocator(const UnclearedAllocator<U>& /*other*/) noexcept
        {}
        T* allocate(std::size_t n) { return static_cast<T*>(AllocateRows(n * sizeof(T))); }
        void deallocate(T* at, std::size_t n) noexcept { FreeRows(at, n * sizeof(T)); }
        template <typename U>
        void construct(U* at) noexcept
        {
            ::new (static_cast<void*>(at)) U;
        }
        template <typename U, typename... Args>
        void construct(U* at, Args&&... args)
        {
            ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
        }
    };
    std::vector<Record, UnclearedAllocator<Record>> records_;
    std::vector<std::unique_ptr<RowTexts>> texts_;
    int col_ = 0;
    int row_ = 1;
};

} // namespace catalogue
