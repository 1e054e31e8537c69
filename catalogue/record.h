#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "catalogue/columns.h"
#include "catalogue/file/record_layout.h"

namespace catalogue {

// A text field of the record: a length byte and room for 30 characters.
struct PhoneText
{
    std::uint8_t length = 0;
    std::array<char, FieldTextCapacity> chars{};

    // The counted characters; a length byte above 30 counts as 30.
    std::string_view View() const;
    // Keeps the first 30 characters of `text`; the bytes after them become zeros.
    void Assign(std::string_view text);
};

// One entry of the data file, 104 bytes. Files are read and written through EncodeRecord and
// DecodeRecord, never by copying this structure's memory, so the layout on disk does not
// depend on the host.
struct TPhone
{
    PhoneText Kind;
    PhoneText Model;
    PhoneText Maker;
    std::array<std::uint8_t, AlignmentSize> alignment{};
    std::int32_t Price = 0;
    std::int32_t Quantity = 0;
};

static_assert(sizeof(TPhone) == RecordSize);
static_assert(sizeof(PhoneText) == TextFieldSize);
static_assert(offsetof(TPhone, Kind) == TextFieldOffsets[KindColumn]);
static_assert(offsetof(TPhone, Model) == TextFieldOffsets[ModelColumn]);
static_assert(offsetof(TPhone, Maker) == TextFieldOffsets[MakerColumn]);
static_assert(offsetof(TPhone, alignment) == AlignmentOffset);
static_assert(offsetof(TPhone, Price) == PriceOffset);
static_assert(offsetof(TPhone, Quantity) == QuantityOffset);

// The 104 bytes of the record: the three text fields as stored (unused character bytes and
// the alignment bytes zero, whatever `phone` holds there), Price and Quantity little-endian.
void EncodeRecord(const TPhone& phone, std::span<char, RecordSize> out);
// Reads 104 bytes; the alignment bytes and the characters beyond a length byte are ignored
// (left zero in the result), a length byte above 30 is read as 30.
TPhone DecodeRecord(std::span<const char, RecordSize> in);

// The row codec, what a save writes and a load or a search reads, one pair for the program
// and its tests. EncodeRow: the texts of one row as 104 bytes, the texts cut to 30
// characters, the price and then the quantity by the integer text rule; throws Error
// (NotAnIntegerMessage of the cell) for a bad price or quantity, and `out` is then unchanged.
void EncodeRow(const RowTexts& texts, std::span<char, RecordSize> out);
// RecordTexts: the five cell texts of a stored record, the numbers as decimal text.
RowTexts RecordTexts(std::span<const char, RecordSize> in);

// Text field `column` (KindColumn, ModelColumn or MakerColumn) of a stored record, as many
// characters as its length byte counts (at most 30).
std::string_view StoredText(std::span<const char, RecordSize> in, int column);
// Number field `column` (PriceColumn or QuantityColumn) of a stored record.
std::int32_t StoredNumber(std::span<const char, RecordSize> in, int column);

} // namespace catalogue
