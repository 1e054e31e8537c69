#pragma once

// The texts of the integer rule, for every test of it: the core's, and the windows' that type
// them as a price and a quantity.

#include <cstdint>
#include <limits>

namespace testsupport {

struct IntegerText
{
    const char* name;
    // UTF-8: ASCII, but for one Cyrillic word.
    const char* text;
    bool valid;
    // What a valid text reads as.
    std::int32_t value;
};

inline constexpr std::int32_t Int32Max = std::numeric_limits<std::int32_t>::max();
inline constexpr std::int32_t Int32Min = std::numeric_limits<std::int32_t>::min();

// Every way a text fails the rule, and the edges that pass.
inline constexpr IntegerText IntegerTexts[] = {
    {"Zero", "0", true, 0},
    {"Plain", "123", true, 123},
    {"LeadingZeros", "000123", true, 123},
    {"Plus", "+17", true, 17},
    {"Minus", "-17", true, -17},
    {"MinusZero", "-0", true, 0},
    {"Largest", "2147483647", true, Int32Max},
    {"Smallest", "-2147483648", true, Int32Min},
    {"AboveLargest", "2147483648", false, 0},
    {"BelowSmallest", "-2147483649", false, 0},
    {"ManyDigits", "99999999999999999999", false, 0},
    {"LeadingBlanks", "   42", true, 42},
    {"LeadingBlanksThenSign", "  -42", true, -42},
    {"BlanksSignAndZeros", "  +007", true, 7},
    {"TrailingBlank", "42 ", false, 0},
    {"BlankInside", "1 2", false, 0},
    {"BlankAfterSign", "- 42", false, 0},
    {"LeadingTab", "\t42", false, 0},
    {"Empty", "", false, 0},
    {"BlanksOnly", "   ", false, 0},
    {"SignOnly", "-", false, 0},
    {"TwoSigns", "+-1", false, 0},
    {"Letters", "abc", false, 0},
    {"CyrillicWord", "пять", false, 0},
    {"DigitsThenLetter", "12a", false, 0},
    {"DecimalPoint", "1.5", false, 0},
    {"Dollar", "$1F", true, 31},
    {"SmallX", "x1f", true, 31},
    {"CapitalX", "Xff", true, 255},
    {"ZeroSmallX", "0x10", true, 16},
    {"ZeroCapitalX", "0XaBcD", true, 0xABCD},
    {"ZeroCapitalXLargest", "0X7fffffff", true, Int32Max},
    {"HexAfterBlanks", "  $10", true, 16},
    {"HexAllOnesIsMinusOne", "$FFFFFFFF", true, -1},
    {"HexSignBit", "0x80000000", true, Int32Min},
    {"HexLeadingZerosStillFit", "$000000001", true, 1},
    {"HexTooWide", "$100000000", false, 0},
    {"HexNoDigits", "$", false, 0},
    {"SmallXNoDigits", "x", false, 0},
    {"ZeroXNoDigits", "0x", false, 0},
    {"BlankAfterZeroX", "0x 1", false, 0},
    {"HexBadDigit", "$1G", false, 0},
    {"HexWithSign", "-$10", false, 0},
    {"ZeroXWithSign", "+0x1F", false, 0},
    {"HexTrailingBlank", "$10 ", false, 0},
    {"DoublePrefix", "0x$1", false, 0},
};

} // namespace testsupport
