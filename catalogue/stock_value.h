#pragma once

// The stock's value: the sum of price × quantity over the data rows whose two number cells are
// integers by the integer text rule, and how many rows were left out because one was not.

#include <cstdint>
#include <string>

#include "catalogue/table.h"

namespace catalogue {

// 128 bits: 2^31 × 2^31 a row times 2^31 rows stays far below 2^127, so no table overflows it.
__extension__ using StockSum = __int128;

struct StockValue
{
    StockSum sum = 0;
    std::int64_t leftOut = 0;

    StockValue& operator+=(const StockValue& other)
    {
        sum += other.sum;
        leftOut += other.leftOut;
        return *this;
    }
    StockValue& operator-=(const StockValue& other)
    {
        sum -= other.sum;
        leftOut -= other.leftOut;
        return *this;
    }
    friend bool operator==(const StockValue&, const StockValue&) = default;
};

// What data row `row` of `table` adds to the value. Throws std::out_of_range for a row that
// does not exist.
StockValue RowStockValue(const Table& table, int row);

// The value of all data rows; large tables over all cores (the caller's thread takes part).
// Only const members of `table` are used, and nothing may change it meanwhile.
StockValue TableStockValue(const Table& table);

// Decimal text of `sum`: '-' for a negative value, then the digits without leading zeros.
std::string StockSumText(StockSum sum);

} // namespace catalogue
