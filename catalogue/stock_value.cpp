/*
 * Totals price times quantity over a table's data rows and turns such a total into decimal text.
 * Each part of the rows is summed on its own through the per-row function, and the partial results
 * are joined after the parallel run, so the threads share no running total.
 */
#include "catalogue/stock_value.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "catalogue/integer_text.h"
#include "catalogue/parallel.h"
#include "catalogue/record.h"

namespace catalogue {

StockValue RowStockValue(const Table& table, int row)
{
    // A row kept as a record holds its two numbers as they are: no text to read.
    if (const auto record = table.StoredRecord(row)) {
        // Widened before multiplying: 100000 * 50000 = 5000000000 would overflow a 32-bit product.
        return {StockSum{StoredNumber(*record, PriceColumn)} *
                    StoredNumber(*record, QuantityColumn),
                0};
    }
    std::int32_t price = 0;
    std::int32_t quantity = 0;
    if (TryStrToInt(table.Cells(PriceColumn, row), price) &&
        TryStrToInt(table.Cells(QuantityColumn, row), quantity)) {
        return {StockSum{price} * quantity, 0};
    }
    // One bad cell leaves out the whole row, counted once even if both are bad.
    return {0, 1};
}

StockValue TableStockValue(const Table& table)
{
    // Row 0 is the header, so index i stands for row i + 1.
    const auto dataRows = static_cast<std::size_t>(table.RowCount() - 1);
    const std::size_t parts = detail::PartsFor(dataRows);
    std::vector<StockValue> values(parts);
    detail::RunParts(parts, [&](std::size_t part) {
        const detail::Range range = detail::PartOf(dataRows, parts, part);
        StockValue value;
        for (std::size_t i = range.begin; i < range.end; ++i) {
            value += RowStockValue(table, static_cast<int>(i) + 1);
        }
        values[part] = value;
    });
    StockValue total;
    for (const StockValue& value : values) {
        total += value;
    }
    return total;
}

std::string StockSumText(StockSum sum)
{
    // The magnitude as unsigned, so that the lowest value has one too.
    __extension__ using Magnitude = unsigned __int128;
    Magnitude magnitude =
        sum < 0 ? Magnitude{0} - static_cast<Magnitude>(sum) : static_cast<Magnitude>(sum);
    std::string digits;
    // Runs at least once, so zero gives "0"; -120 collects "021", then '-', and is reversed to
    // "-120".
    do {
        digits.push_back(static_cast<char>('0' + static_cast<int>(magnitude % 10)));
        magnitude /= 10;
    } while (magnitude != 0);
    if (sum < 0) {
        digits.push_back('-');
    }
    std::reverse(digits.begin(), digits.end());
    return digits;
}

} // namespace catalogue
