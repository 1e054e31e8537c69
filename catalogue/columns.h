#pragma once

// The five columns of the table and of the record's fields, below both.

#include <array>
#include <string>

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

} // namespace catalogue
