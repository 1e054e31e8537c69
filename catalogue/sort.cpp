#include "catalogue/sort.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "catalogue/error.h"
#include "catalogue/integer_text.h"
#include "catalogue/parallel.h"
#include "catalogue/progress_steps.h"
#include "catalogue/record.h"
#include "catalogue/table.h"

namespace catalogue {

namespace {

// An exchange sort compares each key a quadratic number of times. Here every key is read once
// (straight from the rows kept as records, over all cores), a compact key per row is sorted,
// and the rows are moved once at the end. Ties are broken by the original position, which
// gives exactly the exchange sort's stable result, and makes the order of the keys total, so
// that parts sorted apart and merged give the same order as one sort.

// How many rows go between two looks at a stop request.
constexpr std::uint64_t RowsPerStopCheck = 65536;

// The text of data row `row` in `column` (0..2), without making the row's texts.
std::string_view TextOf(const Table& table, int row, int column)
{
    if (const auto record = table.StoredRecord(row)) {
        return StoredText(*record, column);
    }
    return table.RowAt(row)[static_cast<std::size_t>(column)];
}

struct TextKey
{
    // The first 16 bytes, big-endian, zero-padded: most comparisons end here without touching
    // the row, which lies far away in memory.
    std::uint64_t head;
    std::uint64_t next;
    std::uint32_t length;
    std::uint32_t index; // data row index + 1 is the row
};

constexpr std::size_t CachedBytes = 16;

std::uint64_t BigEndianAt(std::string_view text, std::size_t from)
{
    unsigned char bytes[8] = {};
    if (text.size() > from) {
        std::copy_n(text.data() + from, std::min<std::size_t>(text.size() - from, 8), bytes);
    }
    std::uint64_t value = 0;
    for (const unsigned char b : bytes) {
        value = (value << 8) | b;
    }
    return value;
}

class TextOrder
{
public:
    TextOrder(const Table& table, int column) : table_(table), column_(column) {}

    bool operator()(const TextKey& a, const TextKey& b) const
    {
        if (a.head != b.head) {
            return a.head < b.head;
        }
        if (a.next != b.next) {
            return a.next < b.next;
        }
        // Equal cached bytes: when one text is no longer than them it is a beginning of the
        // other (its padding zeros matched real zeros), so the shorter text is the smaller.
        const std::size_t shorter = std::min(a.length, b.length);
        if (shorter > CachedBytes) {
            const std::string_view x = TextOf(table_, static_cast<int>(a.index) + 1, column_);
            const std::string_view y = TextOf(table_, static_cast<int>(b.index) + 1, column_);
            const int c =
                std::memcmp(x.data() + CachedBytes, y.data() + CachedBytes, shorter - CachedBytes);
            if (c != 0) {
                return c < 0;
            }
        }
        if (a.length != b.length) {
            return a.length < b.length;
        }
        return a.index < b.index;
    }

private:
    const Table& table_;
    int column_;
};

// Sorts `keys` with `less` (a total order): the parts apart on their own threads, then merged
// pairwise, the merges of a round side by side. `spare` is room for as many keys.
template <typename Key, typename Less>
void ParallelSort(std::vector<Key>& keys, std::vector<Key>& spare, Less less, Progress* progress)
{
    const std::size_t n = keys.size();
    const std::size_t parts = detail::PartsFor(n);
    std::vector<std::size_t> bounds(parts + 1);
    for (std::size_t p = 0; p <= parts; ++p) {
        bounds[p] = n * p / parts;
    }
    detail::RunParts(parts, [&](std::size_t p) {
        std::sort(keys.begin() + static_cast<std::ptrdiff_t>(bounds[p]),
                  keys.begin() + static_cast<std::ptrdiff_t>(bounds[p + 1]), less);
    });
    while (bounds.size() > 2) {
        ThrowIfStopRequested(progress);
        const std::size_t runs = bounds.size() - 1;
        std::vector<std::size_t> merged;
        for (std::size_t r = 0; r < runs; r += 2) {
            merged.push_back(bounds[r]);
        }
        merged.push_back(n);
        detail::RunParts(merged.size() - 1, [&](std::size_t m) {
            const auto at = [&](std::size_t i) {
                return keys.begin() + static_cast<std::ptrdiff_t>(i);
            };
            const std::size_t first = bounds[2 * m];
            const std::size_t middle = 2 * m + 1 < runs ? bounds[2 * m + 1] : n;
            const std::size_t last = 2 * m + 2 <= runs ? bounds[2 * m + 2] : n;
            std::merge(at(first), at(middle), at(middle), at(last),
                       spare.begin() + static_cast<std::ptrdiff_t>(first), less);
        });
        keys.swap(spare);
        bounds = std::move(merged);
    }
}

// Puts the rows in the order of the sorted keys' indexes; the last step of every sort.
template <typename Key, typename IndexOf>
void PutInOrder(Table& table, const std::vector<Key>& keys, IndexOf indexOf, Progress* progress)
{
    ThrowIfStopRequested(progress);
    std::vector<int> order(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        order[i] = static_cast<int>(indexOf(keys[i])) + 1;
    }
    table.PermuteDataRows(order);
    if (progress != nullptr) {
        progress->Advance(order.size());
    }
}

void SortByText(Table& table, int column, Progress* progress)
{
    const auto dataRows = static_cast<std::size_t>(table.RowCount() - 1);
    std::vector<TextKey> keys(dataRows);
    const std::size_t parts = detail::PartsFor(dataRows);
    detail::RunParts(parts, [&](std::size_t part) {
        const detail::Range range = detail::PartOf(dataRows, parts, part);
        detail::ProgressSteps steps(progress, RowsPerStopCheck);
        for (std::size_t i = range.begin; i < range.end; ++i) {
            const std::string_view text = TextOf(table, static_cast<int>(i) + 1, column);
            keys[i] = {BigEndianAt(text, 0), BigEndianAt(text, 8),
                       static_cast<std::uint32_t>(text.size()), static_cast<std::uint32_t>(i)};
            steps.Step();
        }
        steps.Flush();
    });
    ThrowIfStopRequested(progress);
    std::vector<TextKey> spare(dataRows);
    ParallelSort(keys, spare, TextOrder(table, column), progress);
    spare = {};
    PutInOrder(
        table, keys, [](const TextKey& k) { return k.index; }, progress);
}

// The exchange sort's first pass over the first `rows` data rows: the larger row of each
// adjacent pair moves down, equal rows stay in order.
void FirstBubblePass(Table& table, const std::vector<std::int32_t>& values, std::size_t rows)
{
    if (rows < 2) {
        return;
    }
    std::vector<int> order(static_cast<std::size_t>(table.RowCount() - 1));
    std::iota(order.begin(), order.end(), 1);
    std::size_t carried = 0;
    for (std::size_t i = 1; i < rows; ++i) {
        if (values[carried] > values[i]) {
            order[i - 1] = static_cast<int>(i) + 1;
        } else {
            order[i - 1] = static_cast<int>(carried) + 1;
            carried = i;
        }
    }
    order[rows - 1] = static_cast<int>(carried) + 1;
    table.PermuteDataRows(order);
}

// Stable LSD radix sort on the upper 32 bits, a byte per pass; passes in which every key has
// the same byte are skipped, which with prices and quantities are usually the upper ones.
// The lower halves come in ascending, so they stay ascending among equal values.
void RadixSortByHighHalf(std::vector<std::uint64_t>& keys, Progress* progress)
{
    std::vector<std::uint64_t> spare(keys.size());
    for (int shift = 32; shift < 64; shift += 8) {
        ThrowIfStopRequested(progress);
        std::array<std::size_t, 256> counts{};
        for (const std::uint64_t k : keys) {
            ++counts[(k >> shift) & 0xFF];
        }
        if (std::find(counts.begin(), counts.end(), keys.size()) != counts.end()) {
            continue;
        }
        std::size_t sum = 0;
        for (std::size_t& c : counts) {
            sum += std::exchange(c, sum);
        }
        for (const std::uint64_t k : keys) {
            spare[counts[(k >> shift) & 0xFF]++] = k;
        }
        keys.swap(spare);
    }
}

void SortByNumber(Table& table, int column, Progress* progress)
{
    const auto dataRows = static_cast<std::size_t>(table.RowCount() - 1);
    // The flipped sign bit makes the unsigned order the signed order; the low half keeps the
    // original position for stability.
    std::vector<std::uint64_t> keys(dataRows);
    std::vector<std::int32_t> values(dataRows);
    const std::size_t parts = detail::PartsFor(dataRows);
    // Each part stops at its first cell that is not an integer; the lowest is the first in
    // row order.
    std::vector<std::optional<std::size_t>> firstBad(parts);
    detail::RunParts(parts, [&](std::size_t part) {
        const detail::Range range = detail::PartOf(dataRows, parts, part);
        detail::ProgressSteps steps(progress, RowsPerStopCheck);
        for (std::size_t i = range.begin; i < range.end; ++i) {
            const int row = static_cast<int>(i) + 1;
            std::int32_t& value = values[i];
            if (const auto record = table.StoredRecord(row)) {
                value = StoredNumber(*record, column);
            } else if (!TryStrToInt(table.RowAt(row)[static_cast<std::size_t>(column)], value)) {
                firstBad[part] = i;
                break;
            }
            const std::uint32_t biased = static_cast<std::uint32_t>(value) ^ 0x80000000U;
            keys[i] = (static_cast<std::uint64_t>(biased) << 32) | i;
            steps.Step();
        }
        steps.Flush();
    });
    for (const std::optional<std::size_t>& bad : firstBad) {
        if (bad) {
            // The exchange sort's first pass converts the rows in order; it reaches this one
            // after one bubble pass over the rows before it, and fails on it.
            Error error(NotAnIntegerMessage(table.Cells(column, static_cast<int>(*bad) + 1)));
            FirstBubblePass(table, values, *bad);
            throw error;
        }
    }
    values = {};
    RadixSortByHighHalf(keys, progress);
    PutInOrder(
        table, keys, [](std::uint64_t k) { return k & 0xFFFFFFFFU; }, progress);
}

} // namespace

void Sort(Table& table, int column, Progress* progress)
{
    if (column < 0 || column >= ColumnCount || table.RowCount() < 3) {
        return;
    }
    if (progress != nullptr) {
        progress->SetTotal(2 * static_cast<std::uint64_t>(table.RowCount() - 1));
    }
    ThrowIfStopRequested(progress);
    if (column >= 3) {
        SortByNumber(table, column, progress);
    } else {
        SortByText(table, column, progress);
    }
}

} // namespace catalogue
