/*
 * Appends values to a growing string and takes them off the front of a view. Nothing in the bytes
 * tells the type of a value, so the reading side must ask for the same fields in the same order as
 * they were put. ByteReader checks the bytes left before it touches them, which lets it work on
 * cut-off input. It keeps a view and no copy, so the bytes must outlive it.
 */
#pragma once

// Little-endian numbers and length-counted texts, the bytes of every part of a recovery copy,
// so that a copy reads back the same whatever host wrote it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/table.h"

namespace catalogue::recovery {

inline void PutU8(std::string& out, std::uint8_t value)
{
    out.push_back(static_cast<char>(value));
}

inline void PutU32(std::string& out, std::uint32_t value)
{
    // The lowest byte goes first: 0x01020304 is appended as 04 03 02 01.
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<char>((value >> shift) & 0xFFU));
    }
}

inline void PutU64(std::string& out, std::uint64_t value)
{
    for (int shift = 0; shift < 64; shift += 8) {
        out.push_back(static_cast<char>((value >> shift) & 0xFFU));
    }
}

inline void PutI32(std::string& out, std::int32_t value)
{
    PutU32(out, static_cast<std::uint32_t>(value));
}

inline void PutI64(std::string& out, std::int64_t value)
{
    PutU64(out, static_cast<std::uint64_t>(value));
}

// The number of values is not written; the reader must learn it elsewhere and pass it to I32s.
inline void PutI32s(std::string& out, const std::vector<int>& values)
{
    out.reserve(out.size() + values.size() * 4);
    for (const int value : values) {
        PutI32(out, value);
    }
}

// A text: its length in 4 bytes, then its bytes as they are (any byte, any length).
inline void PutText(std::string& out, std::string_view text)
{
    // "abc" becomes 03 00 00 00 61 62 63, and an empty text is four zero bytes.
    PutU32(out, static_cast<std::uint32_t>(text.size()));
    out.append(text);
}

// Cells follow one another with no row mark between them, so rows can be found only by reading
// from the start.
inline void PutRow(std::string& out, const RowTexts& texts)
{
    for (const std::string& text : texts) {
        PutText(out, text);
    }
}

// Reads what the Put functions wrote; a read returns false when the bytes left are too few,
// and the reader is then of no further use.
class ByteReader
{
public:
    explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}

    bool AtEnd() const { return bytes_.empty(); }
    std::size_t Left() const { return bytes_.size(); }

    bool U8(std::uint8_t& value)
    {
        if (bytes_.empty()) {
            return false;
        }
        value = static_cast<std::uint8_t>(bytes_.front());
        bytes_.remove_prefix(1);
        return true;
    }
    bool U32(std::uint32_t& value) { return Unsigned(value, 4); }
    bool U64(std::uint64_t& value) { return Unsigned(value, 8); }
    bool I32(int& value)
    {
        std::uint32_t bits = 0;
        if (!U32(bits)) {
            return false;
        }
        // The bit pattern is kept, so FF FF FF FF reads as -1.
        value = static_cast<int>(bits);
        return true;
    }
    bool I64(std::int64_t& value)
    {
        std::uint64_t bits = 0;
        if (!U64(bits)) {
            return false;
        }
        value = static_cast<std::int64_t>(bits);
        return true;
    }
    bool I32s(std::uint32_t count, std::vector<int>& values)
    {
        // Checked before the resize, so a damaged count cannot ask for a huge vector. Dividing
        // avoids the overflow that count * 4 could have: with 10 bytes left, 10 / 4 is 2, and a
        // count of 3 is refused.
        if (bytes_.size() / 4 < count) {
            return false;
        }
        values.resize(count);
        for (int& value : values) {
            // The result needs no check, as the test above has made sure of the bytes for every
            // value.
            I32(value);
        }
        return true;
    }
    // On success `out` points into the source bytes; on failure neither `out` nor the position
    // changes.
    bool Bytes(std::size_t count, std::string_view& out)
    {
        if (bytes_.size() < count) {
            return false;
        }
        out = bytes_.substr(0, count);
        bytes_.remove_prefix(count);
        return true;
    }
    bool Text(std::string& text)
    {
        std::uint32_t length = 0;
        std::string_view bytes;
        // When the length can be read but its bytes are too few, the length is already consumed,
        // so the position no longer stands at the start of a text. `text` keeps its old value.
        if (!U32(length) || !Bytes(length, bytes)) {
            return false;
        }
        text.assign(bytes);
        return true;
    }
    // A failure in a later cell leaves the earlier cells already overwritten.
    bool Row(RowTexts& texts)
    {
        for (std::string& text : texts) {
            if (!Text(text)) {
                return false;
            }
        }
        return true;
    }

private:
    // `size` must not exceed the bytes of T, or the shifts would go past its width.
    template <typename T>
    bool Unsigned(T& value, int size)
    {
        if (bytes_.size() < static_cast<std::size_t>(size)) {
            return false;
        }
        value = 0;
        for (int i = 0; i < size; ++i) {
            // Widening to T comes before the shift, because an int could not take the shifts up to
            // 56 of an 8-byte value. The bytes 2C 01 00 00 give 0x2C + (0x01 << 8) = 300.
            value |= static_cast<T>(static_cast<unsigned char>(bytes_[i])) << (8 * i);
        }
        bytes_.remove_prefix(static_cast<std::size_t>(size));
        return true;
    }

    std::string_view bytes_;
};

} // namespace catalogue::recovery
