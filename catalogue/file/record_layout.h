#pragma once

// The layout of the data file's 104-byte record, the one place it is written down: the record
// codec, the table that keeps rows as records and the file layer that reads them build on it.

#include <array>
#include <cstddef>

namespace catalogue {

inline constexpr std::size_t RecordSize = 104;

// A text field: a length byte, then room for 30 characters.
inline constexpr std::size_t FieldTextCapacity = 30;
inline constexpr std::size_t TextFieldSize = 1 + FieldTextCapacity;

// Where the fields begin: the three texts (kind, model, maker) in the order of the table's
// columns, the three alignment bytes that carry no meaning, then the price and the quantity,
// each a signed 32-bit little-endian number.
inline constexpr std::array<std::size_t, 3> TextFieldOffsets = {0, 31, 62};
inline constexpr std::size_t AlignmentOffset = 93;
inline constexpr std::size_t AlignmentSize = 3;
inline constexpr std::size_t PriceOffset = 96;
inline constexpr std::size_t QuantityOffset = 100;
inline constexpr std::size_t NumberFieldSize = 4;

static_assert(TextFieldOffsets[1] == TextFieldOffsets[0] + TextFieldSize);
static_assert(TextFieldOffsets[2] == TextFieldOffsets[1] + TextFieldSize);
static_assert(AlignmentOffset == TextFieldOffsets[2] + TextFieldSize);
static_assert(PriceOffset == AlignmentOffset + AlignmentSize);
static_assert(QuantityOffset == PriceOffset + NumberFieldSize);
static_assert(RecordSize == QuantityOffset + NumberFieldSize);

} // namespace catalogue
