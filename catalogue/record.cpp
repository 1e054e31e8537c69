/*
 * Converts catalogue rows between cell texts, the in-memory TPhone and the fixed 104-byte stored
 * form. A save goes from the texts through PhoneOf, where a number may be refused, and only then
 * to the bytes. The way back is built on StoredText and StoredNumber, which can also be called
 * alone when one field is wanted without decoding the rest. Text lengths are held to the field's
 * capacity in both directions, so a length byte that is too large cannot lead outside its field.
 */
#include "catalogue/record.h"

#include <algorithm>
#include <cstring>

#include "catalogue/integer_text.h"

namespace catalogue {

// Bytes <-> TPhone is EncodeRecord/DecodeRecord, TPhone <-> texts is PhoneOf/TextsOf; every
// other conversion of this file is made of those. The field offsets are record_layout.h's.

namespace {

// The low byte goes first whatever the host's own order: 1000 (0x3E8) becomes E8 03 00 00, and -2
// becomes FE FF FF FF.
void PutInt32(char* out, std::int32_t value)
{
    const auto v = static_cast<std::uint32_t>(value);
    out[0] = static_cast<char>(v & 0xFF);
    out[1] = static_cast<char>((v >> 8) & 0xFF);
    out[2] = static_cast<char>((v >> 16) & 0xFF);
    out[3] = static_cast<char>((v >> 24) & 0xFF);
}

std::int32_t GetInt32(const char* in)
{
    const auto b = [in](int i) {
        // The step through unsigned char matters where char is signed: a byte of 0x80 or more
        // would otherwise be sign-extended, and its extra high bits would spoil the OR below.
        return static_cast<std::uint32_t>(static_cast<unsigned char>(in[i]));
    };
    return static_cast<std::int32_t>(b(0) | (b(1) << 8) | (b(2) << 16) | (b(3) << 24));
}

// `text` must hold at most FieldTextCapacity characters, or the size given to memset would wrap
// round. Callers here pass PhoneText::View(), which keeps to that limit.
void PutText(char* out, std::string_view text)
{
    out[0] = static_cast<char>(text.size());
    std::memcpy(out + 1, text.data(), text.size());
    std::memset(out + 1 + text.size(), 0, FieldTextCapacity - text.size());
}

// Row texts to record: texts cut to 30, the price converted before the quantity.
TPhone PhoneOf(const RowTexts& texts)
{
    TPhone phone;
    phone.Kind.Assign(texts[KindColumn]);
    phone.Model.Assign(texts[ModelColumn]);
    phone.Maker.Assign(texts[MakerColumn]);
    phone.Price = StrToInt(texts[PriceColumn]);
    phone.Quantity = StrToInt(texts[QuantityColumn]);
    return phone;
}

RowTexts TextsOf(const TPhone& phone)
{
    return RowTexts{std::string(phone.Kind.View()), std::string(phone.Model.View()),
                    std::string(phone.Maker.View()), IntToStr(phone.Price),
                    IntToStr(phone.Quantity)};
}

} // namespace

std::string_view PhoneText::View() const
{
    return {chars.data(), std::min<std::size_t>(length, FieldTextCapacity)};
}

void PhoneText::Assign(std::string_view text)
{
    const std::size_t kept = std::min(text.size(), FieldTextCapacity);
    length = static_cast<std::uint8_t>(kept);
    // The clearing comes before the copy, so `text` must not be a view of this object's own
    // characters.
    chars.fill(0);
    std::memcpy(chars.data(), text.data(), kept);
}

void EncodeRecord(const TPhone& phone, std::span<char, RecordSize> out)
{
    char* p = out.data();
    PutText(p + TextFieldOffsets[KindColumn], phone.Kind.View());
    PutText(p + TextFieldOffsets[ModelColumn], phone.Model.View());
    PutText(p + TextFieldOffsets[MakerColumn], phone.Maker.View());
    // `out` may hold anything beforehand; writing these bytes too makes equal records give equal
    // bytes.
    std::memset(p + AlignmentOffset, 0, AlignmentSize);
    PutInt32(p + PriceOffset, phone.Price);
    PutInt32(p + QuantityOffset, phone.Quantity);
}

TPhone DecodeRecord(std::span<const char, RecordSize> in)
{
    TPhone phone;
    phone.Kind.Assign(StoredText(in, KindColumn));
    phone.Model.Assign(StoredText(in, ModelColumn));
    phone.Maker.Assign(StoredText(in, MakerColumn));
    phone.Price = StoredNumber(in, PriceColumn);
    phone.Quantity = StoredNumber(in, QuantityColumn);
    return phone;
}

std::string_view StoredText(std::span<const char, RecordSize> in, int column)
{
    const char* field = in.data() + TextFieldOffsets[static_cast<std::size_t>(column)];
    const std::size_t length =
        std::min<std::size_t>(static_cast<unsigned char>(field[0]), FieldTextCapacity);
    // The view points into `in` and is good only as long as that buffer.
    return {field + 1, length};
}

std::int32_t StoredNumber(std::span<const char, RecordSize> in, int column)
{
    // Any column other than PriceColumn reads the quantity; the column is not checked.
    return GetInt32(in.data() + (column == PriceColumn ? PriceOffset : QuantityOffset));
}

void EncodeRow(const RowTexts& texts, std::span<char, RecordSize> out)
{
    // PhoneOf finishes before EncodeRecord writes its first byte, which is why a refused number
    // leaves `out` untouched.
    EncodeRecord(PhoneOf(texts), out);
}

RowTexts RecordTexts(std::span<const char, RecordSize> in)
{
    return TextsOf(DecodeRecord(in));
}

} // namespace catalogue
