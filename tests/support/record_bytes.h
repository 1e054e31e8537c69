#pragma once

// Data file records built by hand from the layout (a length byte and 30 characters for each of
// Kind, Model and Maker, three zero bytes, Price and Quantity as little-endian 32-bit
// integers), not through the code under test.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace testsupport {

inline constexpr std::size_t RecordLength = 104;
inline constexpr std::size_t FieldLength = 31;

// A text field as any software may write it: `length` as the length byte whatever the text,
// then the first 30 bytes of `characters`, zeros after them.
inline std::string FieldBytes(unsigned char length, std::string_view characters)
{
    const std::string_view kept = characters.substr(0, FieldLength - 1);
    std::string field(FieldLength, '\0');
    field[0] = static_cast<char>(length);
    field.replace(1, kept.size(), kept);
    return field;
}

inline std::string Int32Bytes(std::int32_t value)
{
    std::string bytes(4, '\0');
    const auto bits = static_cast<std::uint32_t>(value);
    for (std::size_t i = 0; i < 4; ++i) {
        bytes[i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
    }
    return bytes;
}

// A record of three fields of 31 bytes each (FieldBytes) and the two numbers.
inline std::string RecordOfFields(std::string_view kind, std::string_view model,
                                  std::string_view maker, std::int32_t price, std::int32_t quantity)
{
    std::string record;
    record.reserve(RecordLength);
    record.append(kind).append(model).append(maker).append(3, '\0');
    record += Int32Bytes(price);
    record += Int32Bytes(quantity);
    return record;
}

// The record of texts of at most 30 characters each, as a save writes it: zero padding.
inline std::string RecordBytes(std::string_view kind, std::string_view model,
                               std::string_view maker, std::int32_t price, std::int32_t quantity)
{
    const auto text = [](std::string_view t) {
        return FieldBytes(static_cast<unsigned char>(t.size()), t);
    };
    return RecordOfFields(text(kind), text(model), text(maker), price, quantity);
}

} // namespace testsupport
