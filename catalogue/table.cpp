#include "catalogue/table.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

#ifdef __linux__
#include <sys/mman.h>
#endif

#include "catalogue/integer_text.h"
#include "catalogue/parallel.h"
#include "catalogue/record.h"

namespace catalogue {

namespace {

// A length byte above 30, which no record kept by the table has, marks a row of empty cells.
constexpr char EmptyRowMark = '\xFF';

Table::Record EmptyRow()
{
    Table::Record record{};
    record[0] = EmptyRowMark;
    return record;
}

bool IsEmptyRow(const Table::Record& record)
{
    return record[0] == EmptyRowMark;
}

bool IsEmpty(const RowTexts& texts)
{
    return std::all_of(texts.begin(), texts.end(), [](const std::string& t) { return t.empty(); });
}

// The record whose RecordTexts are exactly `texts`, when there is one.
bool ToRecord(const RowTexts& texts, Table::Record& out)
{
    for (int c = 0; c < 3; ++c) {
        if (texts[static_cast<std::size_t>(c)].size() > FieldTextCapacity) {
            return false;
        }
    }
    std::int32_t price = 0;
    std::int32_t quantity = 0;
    if (!TryStrToInt(texts[3], price) || IntToStr(price) != texts[3] ||
        !TryStrToInt(texts[4], quantity) || IntToStr(quantity) != texts[4]) {
        return false;
    }
    EncodeRow(texts, out);
    return true;
}

// The record as Save writes it back: a length byte above 30 read as 30, the character bytes
// beyond the length and the alignment bytes zero; what EncodeRecord(DecodeRecord(in)) gives.
// KeptBytes[n][i] keeps character i of a text of length n: all ones below n, zero from n on.
constexpr auto KeptBytes = [] {
    std::array<std::array<unsigned char, FieldTextCapacity>, FieldTextCapacity + 1> masks{};
    for (std::size_t n = 0; n <= FieldTextCapacity; ++n) {
        for (std::size_t i = 0; i < n; ++i) {
            masks[n][i] = 0xFF;
        }
    }
    return masks;
}();

void CanonicalRecord(const char* in, char* out)
{
    // Fixed-size steps, which the compiler turns into a few vector instructions: a load takes
    // this for every record.
    if (out != in) {
        std::memcpy(out, in, RecordSize);
    }
    for (const std::size_t field : TextFieldOffsets) {
        const std::size_t length =
            std::min<std::size_t>(static_cast<unsigned char>(in[field]), FieldTextCapacity);
        out[field] = static_cast<char>(length);
        const auto& kept = KeptBytes[length];
        for (std::size_t i = 0; i < FieldTextCapacity; ++i) {
            out[field + 1 + i] =
                static_cast<char>(static_cast<unsigned char>(in[field + 1 + i]) & kept[i]);
        }
    }
    std::memset(out + AlignmentOffset, 0, AlignmentSize);
}

// Moves a table's rows in place along the cycles of a permutation, so no second table of rows
// is allocated: position p takes the row from order[p]. Following a cycle is a walk from one
// scattered row to the next, so the walks are cut at fixed anchors (every Stride-th position)
// into segments that threads walk side by side: each segment begins at an anchor and ends
// before the next anchor on its cycle, whose row is set aside beforehand. The cycles that hold
// no anchor (short ones) are then walked by the thread that meets their lowest position.
// Positions count data rows from 0; row p + 1 of the containers holds position p.
template <class Records, class Texts>
class CycleMove
{
public:
    CycleMove(Records& records, Texts& texts, std::span<const int> order)
        : records_(records), texts_(texts), order_(order), dataRows_(records.size() - 1),
          anchors_((dataRows_ + Stride - 1) / Stride),
          anyTexts_(std::any_of(texts.begin() + 1, texts.end(),
                                [](const auto& t) { return t != nullptr; })),
          heldRecords_(anchors_), heldTexts_(anyTexts_ ? anchors_ : 0), walked_(dataRows_, 0)
    {
        for (std::size_t k = 0; k < anchors_; ++k) {
            heldRecords_[k] = records_[k * Stride + 1];
            if (anyTexts_) {
                heldTexts_[k] = std::move(texts_[k * Stride + 1]);
            }
        }
    }

    void Run()
    {
        const std::size_t parts = detail::PartsFor(dataRows_);
        detail::RunParts(
            parts, [&](std::size_t part) { WalkSegments(detail::PartOf(anchors_, parts, part)); });
        // walked_ is complete once every segment is walked.
        detail::RunParts(parts, [&](std::size_t part) {
            WalkCyclesWithoutAnchors(detail::PartOf(dataRows_, parts, part));
        });
    }

private:
    static constexpr std::size_t Stride = 256;

    std::size_t Source(std::size_t p) const { return static_cast<std::size_t>(order_[p]) - 1; }
    static bool IsAnchor(std::size_t p) { return p % Stride == 0; }

    void Move(std::size_t to, std::size_t from)
    {
        records_[to + 1] = records_[from + 1];
        if (anyTexts_) {
            texts_[to + 1] = std::move(texts_[from + 1]);
        }
    }

    // Puts the row set aside for anchor `k` at position `at`.
    void PutHeld(std::size_t at, std::size_t k)
    {
        records_[at + 1] = heldRecords_[k];
        if (anyTexts_) {
            texts_[at + 1] = std::move(heldTexts_[k]);
        }
    }

    void WalkSegments(detail::Range anchors)
    {
        for (std::size_t k = anchors.begin; k < anchors.end; ++k) {
            std::size_t at = k * Stride;
            walked_[at] = 1;
            std::size_t from = Source(at);
            if (from == at) { // a row that stays
                PutHeld(at, k);
                continue;
            }
            while (!IsAnchor(from)) {
                Move(at, from);
                at = from;
                walked_[at] = 1;
                from = Source(at);
            }
            PutHeld(at, from / Stride);
        }
    }

    void WalkCyclesWithoutAnchors(detail::Range positions)
    {
        for (std::size_t start = positions.begin; start < positions.end; ++start) {
            if (walked_[start] != 0 || Source(start) == start) {
                continue;
            }
            std::size_t at = Source(start);
            while (at > start) {
                at = Source(at);
            }
            if (at != start) {
                continue; // a lower position of this cycle leads it
            }
            const auto heldRecord = records_[start + 1];
            auto heldText = anyTexts_ ? std::move(texts_[start + 1]) : nullptr;
            at = start;
            for (std::size_t from = Source(at); from != start; at = from, from = Source(at)) {
                Move(at, from);
            }
            records_[at + 1] = heldRecord;
            if (anyTexts_) {
                texts_[at + 1] = std::move(heldText);
            }
        }
    }

    Records& records_;
    Texts& texts_;
    std::span<const int> order_;
    std::size_t dataRows_;
    std::size_t anchors_;
    bool anyTexts_;
    std::vector<typename Records::value_type> heldRecords_;
    std::vector<typename Texts::value_type> heldTexts_;
    std::vector<std::uint8_t> walked_; // written before the cycles without anchors are walked
};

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

// Blocks from this size on are aligned to, and rounded up to, a huge page.
constexpr std::size_t HugePage = std::size_t{2} << 20;
constexpr std::size_t LargeRows = 4 * HugePage;

void* Table::AllocateRows(std::size_t bytes)
{
    if (bytes < LargeRows) {
        return ::operator new(bytes);
    }
    const std::size_t rounded = (bytes + HugePage - 1) / HugePage * HugePage;
    void* at = std::aligned_alloc(HugePage, rounded);
    if (at == nullptr) {
        throw std::bad_alloc();
    }
#ifdef __linux__
    // Only advice: without huge pages the block works the same, page by page.
    ::madvise(at, rounded, MADV_HUGEPAGE);
#endif
    return at;
}

void Table::FreeRows(void* at, std::size_t bytes) noexcept
{
    if (bytes < LargeRows) {
        ::operator delete(at);
    } else {
        std::free(at);
    }
}

Table::Table() : records_(2, EmptyRow()), texts_(2) {}

Table::Table(const Table& other)
    : records_(other.records_), texts_(other.texts_.size()), col_(other.col_), row_(other.row_)
{
    for (std::size_t r = 0; r < texts_.size(); ++r) {
        if (other.texts_[r]) {
            texts_[r] = std::make_unique<RowTexts>(*other.texts_[r]);
        }
    }
}

Table& Table::operator=(const Table& other)
{
    if (this != &other) {
        *this = Table(other);
    }
    return *this;
}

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

RowTexts Table::Texts(int row) const
{
    const auto r = static_cast<std::size_t>(row);
    if (texts_[r]) {
        return *texts_[r];
    }
    if (IsEmptyRow(records_[r])) {
        return {};
    }
    return RecordTexts(records_[r]);
}

void Table::Keep(RowTexts texts, Record& record, std::unique_ptr<RowTexts>& kept)
{
    Record encoded{};
    if (IsEmpty(texts)) {
        record = EmptyRow();
        kept.reset();
    } else if (ToRecord(texts, encoded)) {
        record = encoded;
        kept.reset();
    } else if (kept) {
        *kept = std::move(texts);
    } else {
        kept = std::make_unique<RowTexts>(std::move(texts));
    }
}

void Table::Store(int row, RowTexts texts)
{
    const auto r = static_cast<std::size_t>(row);
    Keep(std::move(texts), records_[r], texts_[r]);
}

std::string Table::Cells(int col, int row) const
{
    CheckCol(col);
    CheckRow(row);
    const auto r = static_cast<std::size_t>(row);
    if (texts_[r]) {
        return (*texts_[r])[static_cast<std::size_t>(col)];
    }
    if (IsEmptyRow(records_[r])) {
        return {};
    }
    // One field made from the record, not the whole row.
    if (IsNumberColumn(col)) {
        return IntToStr(StoredNumber(records_[r], col));
    }
    return std::string(StoredText(records_[r], col));
}

const RowTexts* Table::KeptTexts(int row) const
{
    CheckRow(row);
    return texts_[static_cast<std::size_t>(row)].get();
}

void Table::SetCells(int col, int row, std::string text)
{
    CheckCol(col);
    CheckRow(row);
    RowTexts texts = Texts(row);
    texts[static_cast<std::size_t>(col)] = std::move(text);
    Store(row, std::move(texts));
}

void Table::SetRowCount(int count)
{
    if (count < 1) {
        count = 1;
    }
    const auto size = static_cast<std::size_t>(count);
    const std::size_t former = records_.size();
    if (size < former) {
    }
    texts_.resize(size);
    try {
        records_.resize(size);
    } catch (...) {
        texts_.resize(former);
        throw;
    }
    if (size > former) {
        const std::size_t added = size - former;
        const std::size_t parts = detail::PartsFor(added);
        const Record empty = EmptyRow();
        detail::RunParts(parts, [&](std::size_t part) {
            const detail::Range range = detail::PartOf(added, parts, part);
            std::fill(records_.begin() + static_cast<std::ptrdiff_t>(former + range.begin),
                      records_.begin() + static_cast<std::ptrdiff_t>(former + range.end), empty);
        });
    }
    FixCurrentRow();
}

void Table::AssignRow(int dst, int src)
{
    CheckRow(dst);
    CheckRow(src);
    if (dst != src) {
        const auto d = static_cast<std::size_t>(dst);
        const auto s = static_cast<std::size_t>(src);
        texts_[d] = texts_[s] ? std::make_unique<RowTexts>(*texts_[s]) : nullptr;
        records_[d] = records_[s];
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
    RowTexts texts;
    const auto& captions = HeaderCaptions();
    for (int c = 0; c < ColumnCount; ++c) {
        texts[static_cast<std::size_t>(c)] = std::string(captions[static_cast<std::size_t>(c)]);
    }
    Store(0, std::move(texts));
}

void Table::Append(RowTexts texts)
{
    records_.push_back(EmptyRow());
    try {
        texts_.emplace_back();
    } catch (...) {
        records_.pop_back();
        throw;
    }
    Store(RowCount() - 1, std::move(texts));
    FixCurrentRow();
}

void Table::InsertRow(int row, RowTexts texts)
{
    if (row < 1 || row > RowCount()) {
        throw std::out_of_range("catalogue::Table: no row " + std::to_string(row) +
                                " to insert before, of " + std::to_string(RowCount()));
    }
    records_.insert(records_.begin() + row, EmptyRow());
    try {
        texts_.insert(texts_.begin() + row, nullptr);
    } catch (...) {
        records_.erase(records_.begin() + row);
        throw;
    }
    Store(row, std::move(texts));
    FixCurrentRow();
}

namespace {

// Whether `positions` is strictly ascending within first..last.
bool AscendingWithin(std::span<const int> positions, int first, int last)
{
    for (std::size_t i = 0; i < positions.size(); ++i) {
        if (positions[i] < first || positions[i] > last ||
            (i > 0 && positions[i] <= positions[i - 1])) {
            return false;
        }
    }
    return true;
}

} // namespace

void Table::InsertRows(std::span<const int> positions, std::vector<RowTexts> rows)
{
    const std::size_t count = positions.size();
    if (rows.size() != count ||
        !AscendingWithin(positions, 1, RowCount() + static_cast<int>(count) - 1)) {
        throw std::out_of_range("catalogue::Table::InsertRows: positions that do not fit");
    }
    if (count == 0) {
        return;
    }
    // Everything that may fail comes first: the new rows as they will be kept, then the room.
    std::vector<Record> newRecords(count);
    std::vector<std::unique_ptr<RowTexts>> newTexts(count);
    for (std::size_t i = 0; i < count; ++i) {
        Keep(std::move(rows[i]), newRecords[i], newTexts[i]);
    }
    const std::size_t before = records_.size();
    records_.resize(before + count);
    try {
        texts_.resize(before + count);
    } catch (...) {
        records_.resize(before);
        throw;
    }
    // From the end down: the old rows after each new one move down by the new rows before
    // them, so every row moves once.
    std::size_t end = before + count;
    std::size_t sourceEnd = before;
    for (std::size_t i = count; i-- > 0;) {
        const auto at = static_cast<std::size_t>(positions[i]);
        const std::size_t after = end - (at + 1);
        const auto from = static_cast<std::ptrdiff_t>(sourceEnd - after);
        const auto to = static_cast<std::ptrdiff_t>(end);
        std::move_backward(records_.begin() + from,
                           records_.begin() + from + static_cast<std::ptrdiff_t>(after),
                           records_.begin() + to);
        std::move_backward(texts_.begin() + from,
                           texts_.begin() + from + static_cast<std::ptrdiff_t>(after),
                           texts_.begin() + to);
        sourceEnd -= after;
        records_[at] = newRecords[i];
        texts_[at] = std::move(newTexts[i]);
        end = at;
    }
    FixCurrentRow();
}

std::vector<RowTexts> Table::RemoveRows(std::span<const int> positions)
{
    if (!AscendingWithin(positions, 1, RowCount() - 1)) {
        throw std::out_of_range("catalogue::Table::RemoveRows: positions that do not fit");
    }
    std::vector<RowTexts> removed;
    removed.reserve(positions.size());
    for (const int row : positions) {
        removed.push_back(Texts(row));
    }
    // Each run of rows between two removed ones moves up at once.
    auto to = static_cast<std::size_t>(positions.empty() ? RowCount() : positions.front());
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const auto from = static_cast<std::ptrdiff_t>(positions[i]) + 1;
        const auto end =
            static_cast<std::ptrdiff_t>(i + 1 < positions.size() ? positions[i + 1] : RowCount());
        std::move(records_.begin() + from, records_.begin() + end,
                  records_.begin() + static_cast<std::ptrdiff_t>(to));
        std::move(texts_.begin() + from, texts_.begin() + end,
                  texts_.begin() + static_cast<std::ptrdiff_t>(to));
        to += static_cast<std::size_t>(end - from);
    }
    texts_.resize(to);
    records_.resize(to);
    FixCurrentRow();
    return removed;
}

void Table::DeleteRow()
{
    if (RowCount() == 1) {
        return;
    }
    // Moving the later rows up one is what the row-by-row assignment leaves, without copies.
    records_.erase(records_.begin() + row_);
    texts_.erase(texts_.begin() + row_);
    FixCurrentRow();
}

void Table::ChangeCell(std::string text)
{
    if (RowCount() == 1) {
        return;
    }
    SetCells(col_, row_, std::move(text));
}

void Table::StartNewList()
{
    SetRowCount(2);
    Store(1, RowTexts{});
}

void Table::SwapCells(int row, int col)
{
    CheckCol(col);
    CheckRow(row);
    CheckRow(row + 1);
    const auto c = static_cast<std::size_t>(col);
    RowTexts upper = Texts(row);
    RowTexts lower = Texts(row + 1);
    upper[c].swap(lower[c]);
    Store(row, std::move(upper));
    Store(row + 1, std::move(lower));
}

void Table::Reserve(int count)
{
    if (count > 0) {
        records_.reserve(static_cast<std::size_t>(count));
        texts_.reserve(static_cast<std::size_t>(count));
    }
}

RowTexts Table::RowAt(int row) const
{
    CheckRow(row);
    return Texts(row);
}

void Table::SetRow(int row, RowTexts texts)
{
    CheckRow(row);
    Store(row, std::move(texts));
}

void Table::PermuteDataRows(std::span<const int> order)
{
    const std::size_t dataRows = records_.size() - 1;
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
    MoveAlongCycles(order);
}

void Table::MoveAlongCycles(std::span<const int> order)
{
    CycleMove(records_, texts_, order).Run();
}

void Table::TakeDataRows(Table&& from)
{
    std::swap(from.records_[0], records_[0]);
    std::swap(from.texts_[0], texts_[0]);
    records_.swap(from.records_);
    texts_.swap(from.texts_);
    from.SetRowCount(1);
    FixCurrentRow();
    if (RowCount() > 1) {
        row_ = 1;
    }
}

void Table::AppendDataRows(Table&& from)
{
    const std::size_t added = from.records_.size() - 1;
    const std::size_t former = records_.size();
    if (added > static_cast<std::size_t>(INT_MAX) - former) {
        throw std::bad_alloc();
    }
    if (former == 1) {
        // A table with no data row takes the rows as they are, as TakeDataRows does.
        TakeDataRows(std::move(from));
        return;
    }
    // Room first, so that nothing moves before the last allocation has been made.
    records_.reserve(former + added);
    texts_.reserve(former + added);
    records_.insert(records_.end(), from.records_.begin() + 1, from.records_.end());
    texts_.insert(texts_.end(), std::make_move_iterator(from.texts_.begin() + 1),
                  std::make_move_iterator(from.texts_.end()));
    from.SetRowCount(1);
    FixCurrentRow();
}

void Table::SetRecord(int row, std::span<const char, RecordSize> record)
{
    CheckRow(row);
    const auto r = static_cast<std::size_t>(row);
    CanonicalRecord(record.data(), records_[r].data());
    texts_[r].reset();
}

void Table::CleanRecords(int first, int end)
{
    const auto begin = static_cast<std::size_t>(first);
    const std::size_t count = static_cast<std::size_t>(end) - begin;
    const std::size_t parts = detail::PartsFor(count);
    detail::RunParts(parts, [&](std::size_t part) {
        const detail::Range range = detail::PartOf(count, parts, part);
        for (std::size_t r = begin + range.begin; r < begin + range.end; ++r) {
            CanonicalRecord(records_[r].data(), records_[r].data());
        }
    });
}

std::optional<std::span<const char, RecordSize>> Table::StoredRecord(int row) const
{
    CheckRow(row);
    const auto r = static_cast<std::size_t>(row);
    if (texts_[r] || IsEmptyRow(records_[r])) {
        return std::nullopt;
    }
    return std::span<const char, RecordSize>(records_[r]);
}

std::optional<std::span<const char>> Table::StoredDataRecords() const
{
    for (std::size_t r = 1; r < records_.size(); ++r) {
        if (texts_[r] || IsEmptyRow(records_[r])) {
            return std::nullopt;
        }
    }
    if (records_.size() < 2) {
        return std::span<const char>();
    }
    return std::span<const char>(records_[1].data(), (records_.size() - 1) * RecordSize);
}

} // namespace catalogue
