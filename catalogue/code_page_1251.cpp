#include "catalogue/code_page_1251.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace catalogue {
namespace {

// Windows-1251 byte to code point.
constexpr std::array<char16_t, 256> MakeTable()
{
    std::array<char16_t, 256> table{};
    for (int b = 0; b < 0x80; ++b) {
        table[b] = static_cast<char16_t>(b);
    }
    constexpr std::array<char16_t, 0x40> upper = {
        0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, // 80
        0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, // 88
        0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
        0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, // 98
        0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, // A0
        0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, // A8
        0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, // B0
        0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, // B8
    };
    for (int b = 0x80; b < 0xC0; ++b) {
        table[b] = upper[b - 0x80];
    }
    // А..я, the 64 letters of the Russian alphabet apart from Ё/ё, in one run.
    for (int b = 0xC0; b < 0x100; ++b) {
        table[b] = static_cast<char16_t>(0x0410 + (b - 0xC0));
    }
    return table;
}

constexpr std::array<char16_t, 256> ToUnicode = MakeTable();

// Each byte's code point in UTF-8: every one lies in the basic plane, so three bytes at most.
struct Utf8Form
{
    std::array<char, 3> bytes;
    std::uint8_t length;
};

constexpr std::array<Utf8Form, 256> MakeUtf8Table()
{
    std::array<Utf8Form, 256> table{};
    for (int b = 0; b < 256; ++b) {
        const char16_t c = ToUnicode[b];
        Utf8Form& form = table[b];
        if (c < 0x80) {
            form = {{static_cast<char>(c)}, 1};
        } else if (c < 0x800) {
            form = {{static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))}, 2};
        } else {
            form = {{static_cast<char>(0xE0 | (c >> 12)),
                     static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                     static_cast<char>(0x80 | (c & 0x3F))},
                    3};
        }
    }
    return table;
}

constexpr std::array<Utf8Form, 256> ToUtf8 = MakeUtf8Table();

// The upper half sorted by code point, for the way back.
struct Reverse
{
    char16_t unicode;
    unsigned char byte;
};

constexpr std::array<Reverse, 128> MakeReverse()
{
    std::array<Reverse, 128> reverse{};
    for (int b = 0x80; b < 0x100; ++b) {
        reverse[b - 0x80] = {ToUnicode[b], static_cast<unsigned char>(b)};
    }
    std::sort(reverse.begin(), reverse.end(),
              [](const Reverse& a, const Reverse& b) { return a.unicode < b.unicode; });
    return reverse;
}

constexpr std::array<Reverse, 128> FromUnicode = MakeReverse();

// The byte of each code point below U+0800 (those of a two-byte UTF-8 form), '?' where the
// code page has none.
constexpr std::array<unsigned char, 0x800> MakeTwoByteReverse()
{
    std::array<unsigned char, 0x800> reverse{};
    reverse.fill('?');
    for (int b = 0x80; b < 0x100; ++b) {
        if (ToUnicode[b] < 0x800) {
            reverse[ToUnicode[b]] = static_cast<unsigned char>(b);
        }
    }
    return reverse;
}

constexpr std::array<unsigned char, 0x800> FromTwoByteForm = MakeTwoByteReverse();

// The length of the well-formed UTF-8 sequence at the start of `s` and its code point, or 0
// when none starts there.
std::size_t DecodeOne(std::string_view s, char32_t& c) noexcept
{
    const auto b0 = static_cast<unsigned char>(s[0]);
    if (b0 < 0x80) {
        c = b0;
        return 1;
    }
    std::size_t length;
    char32_t least; // the smallest code point of that length, against overlong forms
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
        least = 0x80;
        c = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        least = 0x800;
        c = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        least = 0x10000;
        c = b0 & 0x07;
    } else {
        return 0;
    }
    if (s.size() < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if ((b & 0xC0) != 0x80) {
            return 0;
        }
        c = (c << 6) | (b & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        return 0;
    }
    return length;
}

} // namespace

char16_t Cp1251ToUnicode(unsigned char b) noexcept
{
    return ToUnicode[b];
}

char UnicodeToCp1251(char32_t c) noexcept
{
    if (c < 0x80) {
        return static_cast<char>(c);
    }
    if (c > 0xFFFF) {
        return '?';
    }
    const auto u = static_cast<char16_t>(c);
    const auto* it = std::lower_bound(FromUnicode.begin(), FromUnicode.end(), u,
                                      [](const Reverse& r, char16_t v) { return r.unicode < v; });
    if (it != FromUnicode.end() && it->unicode == u) {
        return static_cast<char>(it->byte);
    }
    return '?';
}

void AppendUtf8(std::string_view bytes, std::string& utf8)
{
    // Room for the longest form of every byte, then each form copied whole and the end moved
    // by its length: no capacity check per byte.
    const std::size_t start = utf8.size();
    utf8.resize(start + bytes.size() * 3);
    char* out = utf8.data() + start;
    for (const char b : bytes) {
        const Utf8Form& form = ToUtf8[static_cast<unsigned char>(b)];
        std::memcpy(out, form.bytes.data(), form.bytes.size());
        out += form.length;
    }
    utf8.resize(static_cast<std::size_t>(out - utf8.data()));
}

bool IsValidUtf8(std::string_view bytes) noexcept
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    while (p < end) {
        // A run of ASCII, the most of any text, eight bytes at a time.
        std::uint64_t word;
        while (end - p >= static_cast<std::ptrdiff_t>(sizeof word)) {
            std::memcpy(&word, p, sizeof word);
            if ((word & 0x8080808080808080ULL) != 0) {
                break;
            }
            p += sizeof word;
        }
        if (p == end) {
            break;
        }
        const unsigned char lead = *p;
        if (lead < 0x80) {
            ++p;
            continue;
        }
        // Two bytes, the Cyrillic letters among them, without the general decoding.
        if (lead >= 0xC2 && lead <= 0xDF) {
            if (end - p < 2 || (p[1] & 0xC0) != 0x80) {
                return false;
            }
            p += 2;
            continue;
        }
        char32_t c;
        const std::size_t length = DecodeOne(
            std::string_view(reinterpret_cast<const char*>(p), static_cast<std::size_t>(end - p)),
            c);
        if (length == 0) {
            return false;
        }
        p += length;
    }
    return true;
}

void AppendCp1251(std::string_view utf8, std::string& bytes)
{
    // Never more bytes out than in: room for all first, each byte then written without a
    // capacity check, the end cut back at last.
    const std::size_t start = bytes.size();
    bytes.resize(start + utf8.size());
    char* out = bytes.data() + start;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* const end = p + utf8.size();
    // ASCII and two-byte characters (the Cyrillic letters among them) mixed at random in a
    // text: one step for either, chosen without a branch; anything else apart.
    while (end - p >= 2) {
        const unsigned lead = p[0];
        const unsigned next = p[1];
        // Bit operations, not && and ?:, so that the compiler makes no branch of them.
        const unsigned two = static_cast<unsigned>(lead - 0xC2U <= 0xDFU - 0xC2U) &
                             static_cast<unsigned>((next & 0xC0U) == 0x80U);
        // Neither ASCII nor two bytes: rare, so the one branch of the loop is seldom taken.
        const unsigned other = (lead >> 7) & (two ^ 1U);
        if (__builtin_expect(other != 0, 0)) {
            char32_t c;
            const std::size_t length =
                DecodeOne(std::string_view(reinterpret_cast<const char*>(p),
                                           static_cast<std::size_t>(end - p)),
                          c);
            *out++ = length == 0 ? '?' : UnicodeToCp1251(c);
            p += length == 0 ? 1 : length;
            continue;
        }
        const unsigned held = FromTwoByteForm[((lead & 0x1FU) << 6) | (next & 0x3FU)];
        *out++ = static_cast<char>(lead ^ ((lead ^ held) & (0U - two)));
        p += 1 + two;
    }
    // A last byte alone: ASCII, or the start of a character cut off.
    if (p < end) {
        *out++ = *p < 0x80 ? static_cast<char>(*p) : '?';
    }
    bytes.resize(static_cast<std::size_t>(out - bytes.data()));
}

} // namespace catalogue
