#include "catalogue/same_text.h"

#include <array>

namespace catalogue {

namespace {

constexpr std::array<unsigned char, 256> MakeLowerTable()
{
    std::array<unsigned char, 256> table{};
    for (int i = 0; i < 256; ++i) {
        table[static_cast<std::size_t>(i)] = static_cast<unsigned char>(i);
    }
    for (int c = 'A'; c <= 'Z'; ++c) {
        table[static_cast<std::size_t>(c)] = static_cast<unsigned char>(c + 0x20);
    }
    // А..Я to а..я.
    for (int c = 0xC0; c <= 0xDF; ++c) {
        table[static_cast<std::size_t>(c)] = static_cast<unsigned char>(c + 0x20);
    }
    // The Cyrillic letters outside the main block have no common offset in this code page.
    constexpr std::array<std::array<unsigned char, 2>, 15> pairs = {{
        {0xA8, 0xB8}, // Ё ё
        {0x80, 0x90}, // Ђ ђ
        {0x81, 0x83}, // Ѓ ѓ
        {0x8A, 0x9A}, // Љ љ
        {0x8C, 0x9C}, // Њ њ
        {0x8D, 0x9D}, // Ќ ќ
        {0x8E, 0x9E}, // Ћ ћ
        {0x8F, 0x9F}, // Џ џ
        {0xA1, 0xA2}, // Ў ў
        {0xA3, 0xBC}, // Ј ј
        {0xA5, 0xB4}, // Ґ ґ
        {0xAA, 0xBA}, // Є є
        {0xAF, 0xBF}, // Ї ї
        {0xB2, 0xB3}, // І і
        {0xBD, 0xBE}, // Ѕ ѕ
    }};
    for (const auto& p : pairs) {
        table[p[0]] = p[1];
    }
    return table;
}

constexpr std::array<unsigned char, 256> LowerTable = MakeLowerTable();

} // namespace

unsigned char AnsiLowerByte(unsigned char c)
{
    return LowerTable[c];
}

bool AnsiSameText(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerTable[static_cast<unsigned char>(a[i])] !=
            LowerTable[static_cast<unsigned char>(b[i])]) {
            return false;
        }
    }
    return true;
}

} // namespace catalogue
