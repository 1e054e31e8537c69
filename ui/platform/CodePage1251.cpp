#include "ui/platform/CodePage1251.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

namespace platform {
namespace {

// Windows-1251 byte to code point. The lower half is ASCII; 0x98 has no character in the
// code page and keeps its own value so that no byte is lost on the way to the screen.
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

char ByteFor(char32_t c)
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

} // namespace

QString FromCp1251(std::string_view bytes)
{
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char b : bytes) {
        *out++ = QChar(ToUnicode[static_cast<unsigned char>(b)]);
    }
    return text;
}

std::string ToCp1251(QStringView text)
{
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A character outside the basic plane is one character, and one '?'.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
            bytes.push_back('?');
            continue;
        }
        bytes.push_back(ByteFor(c.unicode()));
    }
    return bytes;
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

} // namespace platform
