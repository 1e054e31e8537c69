#include "catalogue/sort.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <utility>
#include <vector>

#include "catalogue/error.h"
#include "catalogue/integer_text.h"
#include "catalogue/progress_steps.h"
#include "catalogue/table.h"

namespace catalogue {

namespace {

// An exchange sort compares each key a quadratic number of times. Here every key is converted
// once, an index is sorted with a cheap cached key, and the rows are moved once at the end.
// Ties are broken by the original position, which gives exactly the exchange sort's stable
// result.

struct TextKey
{
    // The first 16 bytes, big-endian, zero-padded: most comparisons end here without touching
    // the row, whose text lies far away in memory.
    std::uint64_t head;
    std::uint64_t next;
    const char* data;
    std::size_t length;
    std::uint32_t index;
};

constexpr std::size_t CachedBytes = 16;

std::uint64_t BigEndianAt(const std::string& text, std::size_t from)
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

bool TextLess(const TextKey& a, const TextKey& b)
{
    if (a.head != b.head) {
        return a.head < b.head;
    }
    if (a.next != b.next) {
        return a.next < b.next;
    }
    // Equal cached bytes: when one text is no longer than them it is a beginning of the other
    // (its padding zeros matched real zeros), so the shorter text is the smaller.
    const std::size_t shorter = std::min(a.length, b.length);
    if (shorter > CachedBytes) {
        const int c =
            std::memcmp(a.data + CachedBytes, b.data + CachedBytes, shorter - CachedBytes);
        if (c != 0) {
            return c < 0;
        }
    }
    if (a.length != b.length) {
        return a.length < b.length;
    }
    return a.index < b.index;
}

// How many rows (or comparisons) go between two looks at a stop request.
constexpr int StepsPerStopCheck = 65536;

SortPlan PlanByText(const Table& table, int column, Progress* progress)
{
    const int dataRows = table.RowCount() - 1;
    std::vector<TextKey> keys(static_cast<std::size_t>(dataRows));
    detail::ProgressSteps steps(progress, StepsPerStopCheck);
    for (int i = 0; i < dataRows; ++i) {
        steps.Step();
        const std::string& text = table.Cells(column, i + 1);
        keys[static_cast<std::size_t>(i)] = {BigEndianAt(text, 0), BigEndianAt(text, 8),
                                             text.data(), text.size(),
                                             static_cast<std::uint32_t>(i)};
    }
    int comparisons = 0;
    std::sort(keys.begin(), keys.end(), [&](const TextKey& a, const TextKey& b) {
        if (++comparisons % StepsPerStopCheck == 0) {
            ThrowIfStopRequested(progress);
        }
        return TextLess(a, b);
    });
    steps.Flush();
    ThrowIfStopRequested(progress);
    SortPlan plan;
    plan.order.resize(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        plan.order[i] = static_cast<int>(keys[i].index) + 1;
    }
    if (progress != nullptr) {
        progress->Advance(plan.order.size());
    }
    return plan;
}

// The order the exchange sort's first pass over the first `rows` data rows gives: the larger
// row of each adjacent pair moves down, equal rows stay in order. Empty when nothing moves.
std::vector<int> FirstBubblePass(const Table& table, const std::vector<std::int32_t>& values,
                                 int rows)
{
    if (rows < 2) {
        return {};
    }
    std::vector<int> order(static_cast<std::size_t>(table.RowCount() - 1));
    std::iota(order.begin(), order.end(), 1);
    int carried = 0;
    for (int i = 1; i < rows; ++i) {
        if (values[static_cast<std::size_t>(carried)] > values[static_cast<std::size_t>(i)]) {
            order[static_cast<std::size_t>(i) - 1] = i + 1;
        } else {
            order[static_cast<std::size_t>(i) - 1] = carried + 1;
            carried = i;
        }
    }
    order[static_cast<std::size_t>(rows) - 1] = carried + 1;
    return order;
}

// Stable LSD radix sort on the upper 32 bits, a byte per pass; passes in which every key has
// the same byte are skipped, which with prices and quantities are usually the upper ones.
// The lower halves come in ascending, so they stay ascending among equal values.
void RadixSortByHighHalf(std::vector<std::uint64_t>& keys)
{
    std::vector<std::uint64_t> spare(keys.size());
    for (int shift = 32; shift < 64; shift += 8) {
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

SortPlan PlanByNumber(const Table& table, int column, Progress* progress)
{
    const int dataRows = table.RowCount() - 1;
    std::vector<std::int32_t> values(static_cast<std::size_t>(dataRows));
    detail::ProgressSteps steps(progress, StepsPerStopCheck);
    for (int i = 0; i < dataRows; ++i) {
        steps.Step();
        const std::string& text = table.Cells(column, i + 1);
        if (!TryStrToInt(text, values[static_cast<std::size_t>(i)])) {
            // The exchange sort's first pass converts the rows in order; it reaches this one
            // after one bubble pass over the rows before it, and fails on it.
            return {FirstBubblePass(table, values, i), NotAnIntegerMessage(text)};
        }
    }
    // The flipped sign bit makes the unsigned order the signed order; the low half keeps the
    // original position for stability.
    std::vector<std::uint64_t> keys(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::uint32_t biased = static_cast<std::uint32_t>(values[i]) ^ 0x80000000U;
        keys[i] = (static_cast<std::uint64_t>(biased) << 32) | i;
    }
    RadixSortByHighHalf(keys);
    steps.Flush();
    ThrowIfStopRequested(progress);
    SortPlan plan;
    plan.order.resize(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        plan.order[i] = static_cast<int>(keys[i] & 0xFFFFFFFFU) + 1;
    }
    if (progress != nullptr) {
        progress->Advance(plan.order.size());
    }
    return plan;
}

} // namespace

SortPlan PlanSort(const Table& table, int column, Progress* progress)
{
    if (column < 0 || column >= ColumnCount || table.RowCount() < 3) {
        return {};
    }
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
        throw Error(*plan.error);
    }
}

void Sort(Table& table, int column, Progress* progress, std::vector<int>* applied)
{
    if (applied != nullptr) {
        applied->clear();
    }
    SortPlan plan = PlanSort(table, column, progress);
    if (applied != nullptr) {
        *applied = plan.order; // before the rows move: a bad number throws once they have
    }
    ApplySort(table, plan);
}

} // namespace catalogue
