#include "catalogue/sort.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <numeric>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "catalogue/error.h"
#include "catalogue/file/memory_room.h"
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

// The text of data row `row` in `column` (0..2), without making the row's texts; valid while
// the table is not changed.
std::string_view TextOf(const Table& table, int row, int column)
{
    if (const auto record = table.StoredRecord(row)) {
        return StoredText(*record, column);
    }
    if (const RowTexts* texts = table.KeptTexts(row)) {
        return (*texts)[static_cast<std::size_t>(column)];
    }
    return {}; // an empty row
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

// Merges the sorted runs a[0..na) and b[0..nb) into out, in `pieces` side by side: piece p
// writes out[d0..d1) and finds where its part of each run begins by binary search. No two
// keys are equal (`less` is a total order that ends in the row index).
template <typename Key, typename Less>
void ParallelMerge(const Key* a, std::size_t na, const Key* b, std::size_t nb, Key* out, Less less,
                   std::size_t pieces)
{
    // How many of the first d keys of the merge come from a.
    const auto fromA = [&](std::size_t d) {
        std::size_t lo = d > nb ? d - nb : 0;
        std::size_t hi = std::min(d, na);
        while (lo < hi) {
            const std::size_t i = lo + (hi - lo) / 2;
            if (less(b[d - i - 1], a[i])) {
                hi = i;
            } else {
                lo = i + 1;
            }
        }
        return lo;
    };
    detail::RunParts(pieces, [&](std::size_t piece) {
        const detail::Range range = detail::PartOf(na + nb, pieces, piece);
        const std::size_t i0 = fromA(range.begin);
        const std::size_t i1 = fromA(range.end);
        std::merge(a + i0, a + i1, b + (range.begin - i0), b + (range.end - i1), out + range.begin,
                   less);
    });
}

// Sorts keys[0..n) with `less` (a total order): parts apart on their own threads, then merged
// pairwise, every merge spread over the threads. `spare` is room for as many keys; the result
// ends in `keys`.
template <typename Key, typename Less>
void ParallelSort(std::unique_ptr<Key[]>& keys, std::unique_ptr<Key[]>& spare, std::size_t n,
                  Less less, Progress* progress)
{
    const std::size_t parts = detail::PartsFor(n);
    std::vector<std::size_t> bounds(parts + 1);
    for (std::size_t p = 0; p <= parts; ++p) {
        bounds[p] = n * p / parts;
    }
    detail::RunParts(parts, [&](std::size_t p) {
        std::sort(keys.get() + bounds[p], keys.get() + bounds[p + 1], less);
    });
    while (bounds.size() > 2) {
        ThrowIfStopRequested(progress);
        std::vector<std::size_t> merged;
        for (std::size_t r = 0; r + 1 < bounds.size(); r += 2) {
            merged.push_back(bounds[r]);
            const std::size_t middle = r + 1 < bounds.size() - 1 ? bounds[r + 1] : bounds.back();
            const std::size_t last = r + 2 < bounds.size() ? bounds[r + 2] : bounds.back();
            const std::size_t pieces = std::max<std::size_t>(1, parts * (last - bounds[r]) / n);
            ParallelMerge(keys.get() + bounds[r], middle - bounds[r], keys.get() + middle,
                          last - middle, spare.get() + bounds[r], less, pieces);
        }
        merged.push_back(n);
        keys.swap(spare);
        bounds = std::move(merged);
    }
}

// The order of the sorted keys' indexes, as Table::PermuteDataRows takes it; the last step of
// every plan.
template <typename Key, typename IndexOf>
SortPlan OrderOf(const Key* keys, std::size_t n, IndexOf indexOf, Progress* progress)
{
    ThrowIfStopRequested(progress);
    SortPlan plan;
    plan.order.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        plan.order[i] = static_cast<int>(indexOf(keys[i])) + 1;
    }
    if (progress != nullptr) {
        progress->Advance(n);
    }
    return plan;
}

SortPlan PlanByText(const Table& table, int column, Progress* progress)
{
    const auto dataRows = static_cast<std::size_t>(table.RowCount() - 1);
    // Not cleared: every key is written once, by the thread that reads its rows.
    auto keys = std::make_unique_for_overwrite<TextKey[]>(dataRows);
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
    auto spare = std::make_unique_for_overwrite<TextKey[]>(dataRows);
    ParallelSort(keys, spare, dataRows, TextOrder(table, column), progress);
    spare.reset();
    return OrderOf(
        keys.get(), dataRows, [](const TextKey& k) { return k.index; }, progress);
}

// The order the exchange sort's first pass over the first `rows` data rows gives: the larger
// row of each adjacent pair moves down, equal rows stay in order. keys[i] >> 32 orders as row
// i's value. Empty when nothing moves.
std::vector<int> FirstBubblePass(const Table& table, const std::uint64_t* keys, std::size_t rows)
{
    if (rows < 2) {
        return {};
    }
    std::vector<int> order(static_cast<std::size_t>(table.RowCount() - 1));
    std::iota(order.begin(), order.end(), 1);
    std::size_t carried = 0;
    for (std::size_t i = 1; i < rows; ++i) {
        if ((keys[carried] >> 32) > (keys[i] >> 32)) {
            order[i - 1] = static_cast<int>(i) + 1;
        } else {
            order[i - 1] = static_cast<int>(carried) + 1;
            carried = i;
        }
    }
    order[rows - 1] = static_cast<int>(carried) + 1;
    return order;
}

// Stable LSD radix sort of keys[0..n) on the upper 32 bits, a byte per pass; passes in which
// every key has the same byte are skipped, which with prices and quantities are usually the
// upper ones. The lower halves come in ascending, so they stay ascending among equal values.
// Each pass counts and scatters the parts side by side: part p's keys with byte b go after
// those of every lower byte and of the parts before p with byte b. The result ends in `keys`.
void RadixSortByHighHalf(std::unique_ptr<std::uint64_t[]>& keys, std::size_t n, Progress* progress)
{
    auto spare = std::make_unique_for_overwrite<std::uint64_t[]>(n);
    const std::size_t parts = detail::PartsFor(n);
    std::vector<std::array<std::size_t, 256>> counts(parts);
    for (int shift = 32; shift < 64; shift += 8) {
        ThrowIfStopRequested(progress);
        detail::RunParts(parts, [&](std::size_t part) {
            const detail::Range range = detail::PartOf(n, parts, part);
            counts[part].fill(0);
            for (std::size_t i = range.begin; i < range.end; ++i) {
                ++counts[part][(keys[i] >> shift) & 0xFF];
            }
        });
        std::size_t sum = 0;
        bool oneByte = false;
        for (std::size_t byte = 0; byte < 256; ++byte) {
            const std::size_t before = sum;
            for (std::size_t part = 0; part < parts; ++part) {
                sum += std::exchange(counts[part][byte], sum);
            }
            oneByte = oneByte || sum - before == n;
        }
        if (oneByte) {
            continue;
        }
        detail::RunParts(parts, [&](std::size_t part) {
            const detail::Range range = detail::PartOf(n, parts, part);
            auto& next = counts[part];
            for (std::size_t i = range.begin; i < range.end; ++i) {
                spare[next[(keys[i] >> shift) & 0xFF]++] = keys[i];
            }
        });
        keys.swap(spare);
    }
}

SortPlan PlanByNumber(const Table& table, int column, Progress* progress)
{
    const auto dataRows = static_cast<std::size_t>(table.RowCount() - 1);
    // The flipped sign bit makes the unsigned order the signed order; the low half keeps the
    // original position for stability. Not cleared: each key is written by the thread that
    // reads its row.
    auto keys = std::make_unique_for_overwrite<std::uint64_t[]>(dataRows);
    const std::size_t parts = detail::PartsFor(dataRows);
    // Each part stops at its first cell that is not an integer; the lowest is the first in
    // row order.
    std::vector<std::optional<std::size_t>> firstBad(parts);
    detail::RunParts(parts, [&](std::size_t part) {
        const detail::Range range = detail::PartOf(dataRows, parts, part);
        detail::ProgressSteps steps(progress, RowsPerStopCheck);
        for (std::size_t i = range.begin; i < range.end; ++i) {
            const int row = static_cast<int>(i) + 1;
            std::int32_t value = 0;
            if (const auto record = table.StoredRecord(row)) {
                value = StoredNumber(*record, column);
            } else if (!TryStrToInt(table.Cells(column, row), value)) {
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
            const int row = static_cast<int>(*bad) + 1;
            return {
                FirstBubblePass(table, keys.get(), *bad),
                std::make_exception_ptr(NotAnIntegerCell(table.Cells(column, row), column, row))};
        }
    }
    RadixSortByHighHalf(keys, dataRows, progress);
    return OrderOf(
        keys.get(), dataRows, [](std::uint64_t k) { return k & 0xFFFFFFFFU; }, progress);
}

} // namespace

std::uint64_t SortMemoryNeed(const Table& table, int column)
{
    if (column < 0 || column >= ColumnCount || table.RowCount() < 3) {
        return 0;
    }
    const auto rows = static_cast<std::uint64_t>(table.RowCount() - 1);
    // The keys and as many beside them while they are sorted or merged, which is the most the
    // plan holds (its order comes after the spare keys are gone); moving the rows then takes
    // the order, a byte a row of cycles walked, a bit a row of the permutation's check and a
    // record for every 256 rows, less than that.
    const std::uint64_t key = IsNumberColumn(column) ? sizeof(std::uint64_t) : sizeof(TextKey);
    return rows * 2 * key;
}

std::uint64_t SortMemoryShortfall(const Table& table, int column)
{
    const std::uint64_t need = SortMemoryNeed(table, column) + MemoryHeadroom;
    const std::uint64_t room = MemoryRoom();
    return need > room ? need - room : 0;
}

SortPlan PlanSort(const Table& table, int column, Progress* progress)
{
    if (column < 0 || column >= ColumnCount || table.RowCount() < 3) {
        return {};
    }
    RequireMemory(SortMemoryNeed(table, column));
    if (progress != nullptr) {
        progress->SetTotal(2 * static_cast<std::uint64_t>(table.RowCount() - 1));
    }
    ThrowIfStopRequested(progress);
    return IsNumberColumn(column) ? PlanByNumber(table, column, progress)
                                  : PlanByText(table, column, progress);
}

void ApplySort(Table& table, const SortPlan& plan)
{
    if (!plan.order.empty()) {
        table.PermuteDataRows(plan.order);
    }
    if (plan.error) {
        std::rethrow_exception(plan.error);
    }
}

void Sort(Table& table, int column, Progress* progress)
{
    ApplySort(table, PlanSort(table, column, progress));
}

} // namespace catalogue
