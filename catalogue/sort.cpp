#include "catalogue/sort.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <vector>

#include "catalogue/error.h"
#include "catalogue/integer_text.h"
#include "catalogue/table.h"

namespace catalogue {

namespace {

// An exchange sort compares each key a quadratic number of times. Here every key is converted
// once, an index is sorted with a cheap cached key, and the rows are moved once at the end.
// Ties are broken by the original position, which gives exactly the exchange sort's stable
// result.


struct TextKey
{
    std::uint64_t prefix; // the first 8 bytes, big-endian, zero-padded
    const char* data;
    std::size_t length;
    std::uint32_t index;
};

std::uint64_t PrefixOf(const std::string& text)
{
    unsigned char bytes[8] = {};
    std::memcpy(bytes, text.data(), std::min<std::size_t>(text.size(), 8));
    std::uint64_t prefix = 0;
    for (const unsigned char b : bytes) {
        prefix = (prefix << 8) | b;
    }
    return prefix;
}

bool TextLess(const TextKey& a, const TextKey& b)
{
    if (a.prefix != b.prefix) {
        return a.prefix < b.prefix;
    }
    // Equal prefixes: a text of at most 8 bytes is then a beginning of the other one (the
    // padding zeros match real zeros), so the shorter text is the smaller.
    if (std::min(a.length, b.length) > 8) {
        const std::size_t common = std::min(a.length, b.length) - 8;
        const int c = std::memcmp(a.data + 8, b.data + 8, common);
        if (c != 0) {
            return c < 0;
        }
    }
    if (a.length != b.length) {
        return a.length < b.length;
    }
    return a.index < b.index;
}

void SortByText(Table& table, int column)
{
    const int dataRows = table.RowCount() - 1;
    std::vector<TextKey> keys(static_cast<std::size_t>(dataRows));
    for (int i = 0; i < dataRows; ++i) {
        const std::string& text = table.Cells(column, i + 1);
        keys[static_cast<std::size_t>(i)] = {PrefixOf(text), text.data(), text.size(),
                                             static_cast<std::uint32_t>(i)};
    }
    std::sort(keys.begin(), keys.end(), TextLess);
    std::vector<int> order(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        order[i] = static_cast<int>(keys[i].index) + 1;
    }
    table.PermuteDataRows(order);
}

// The exchange sort's first pass over the first `rows` data rows: the larger row of each
// adjacent pair moves down, equal rows stay in order.
void FirstBubblePass(Table& table, const std::vector<std::int32_t>& values, int rows)
{
    if (rows < 2) {
        return;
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
    table.PermuteDataRows(order);
}

void SortByNumber(Table& table, int column)
{
    const int dataRows = table.RowCount() - 1;
    std::vector<std::int32_t> values(static_cast<std::size_t>(dataRows));
    for (int i = 0; i < dataRows; ++i) {
        const std::string& text = table.Cells(column, i + 1);
        if (!TryStrToInt(text, values[static_cast<std::size_t>(i)])) {
            // The exchange sort's first pass converts the rows in order; it reaches this one
            // after one bubble pass over the rows before it, and fails on it.
            Error error(NotAnIntegerMessage(text));
            FirstBubblePass(table, values, i);
            throw error;
        }
    }
    // The flipped sign bit makes the unsigned order the signed order; the low half keeps the
    // original position for stability.
    std::vector<std::uint64_t> keys(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::uint32_t biased = static_cast<std::uint32_t>(values[i]) ^ 0x80000000U;
        keys[i] = (static_cast<std::uint64_t>(biased) << 32) | i;
    }
    std::sort(keys.begin(), keys.end());
    std::vector<int> order(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        order[i] = static_cast<int>(keys[i] & 0xFFFFFFFFU) + 1;
    }
    table.PermuteDataRows(order);
}

} // namespace

void Sort(Table& table, int column)
{
    if (column < 0 || column >= ColumnCount || table.RowCount() < 3) {
        return;
    }
    if (column >= 3) {
        SortByNumber(table, column);
    } else {
        SortByText(table, column);
    }
}

} // namespace catalogue
