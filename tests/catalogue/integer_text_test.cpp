#include <climits>

#include "test_support.h"

using catalogue::IntToStr;
using catalogue::StrToInt;

namespace {

struct IntegerCase
{
    const char* name;
    std::string text;
    bool valid;
    std::int32_t value;
};

const IntegerCase integerCases[] = {
    {"Zero", "0", true, 0},
    {"Plain", "123", true, 123},
    {"LeadingZeros", "000123", true, 123},
    {"Plus", "+17", true, 17},
    {"Minus", "-17", true, -17},
    {"MinusZero", "-0", true, 0},
    {"Largest", "2147483647", true, INT32_MAX},
    {"Smallest", "-2147483648", true, INT32_MIN},
    {"AboveLargest", "2147483648", false, 0},
    {"BelowSmallest", "-2147483649", false, 0},
    {"ManyDigits", "99999999999999999999", false, 0},
    {"LeadingBlanks", "   42", true, 42},
    {"LeadingBlanksThenSign", "  -42", true, -42},
    {"TrailingBlank", "42 ", false, 0},
    {"BlankAfterSign", "- 42", false, 0},
    {"LeadingTab", "\t42", false, 0},
    {"Empty", "", false, 0},
    {"BlanksOnly", "   ", false, 0},
    {"SignOnly", "-", false, 0},
    {"TwoSigns", "+-1", false, 0},
    {"Letters", "abc", false, 0},
    {"DigitsThenLetter", "12a", false, 0},
    {"Decimal point", "1.5", false, 0},
    {"Dollar", "$1F", true, 31},
    {"SmallX", "x1f", true, 31},
    {"CapitalX", "Xff", true, 255},
    {"ZeroSmallX", "0x10", true, 16},
    {"ZeroCapitalX", "0XaBcD", true, 0xABCD},
    {"HexAfterBlanks", "  $10", true, 16},
    {"HexAllOnesIsMinusOne", "$FFFFFFFF", true, -1},
    {"HexSignBit", "0x80000000", true, INT32_MIN},
    {"HexLeadingZerosStillFit", "$000000001", true, 1},
    {"HexTooWide", "$100000000", false, 0},
    {"HexNoDigits", "$", false, 0},
    {"ZeroXNoDigits", "0x", false, 0},
    {"HexBadDigit", "$1G", false, 0},
    {"HexWithSign", "-$10", false, 0},
    {"HexTrailingBlank", "$10 ", false, 0},
    {"DoublePrefix", "0x$1", false, 0},
};

class IntegerTextRule : public ::testing::TestWithParam<IntegerCase>
{};

TEST_P(IntegerTextRule, ConvertsOrNamesTheWholeText)
{
    const IntegerCase& c = GetParam();
    if (c.valid) {
        EXPECT_EQ(StrToInt(c.text), c.value);
    } else {
        EXPECT_EQ(test::ErrorOf([&] { (void)StrToInt(c.text); }),
                  "'" + c.text + "' is not a valid integer value");
        std::int32_t untouched = 77;
        EXPECT_FALSE(catalogue::TryStrToInt(c.text, untouched));
        EXPECT_EQ(untouched, 77);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, IntegerTextRule, ::testing::ValuesIn(integerCases),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             std::erase(name, ' ');
                             return name;
                         });

TEST(IntToStr, WritesPlainDecimal)
{
    EXPECT_EQ(IntToStr(0), "0");
    EXPECT_EQ(IntToStr(7), "7");
    EXPECT_EQ(IntToStr(-250), "-250");
    EXPECT_EQ(IntToStr(INT32_MAX), "2147483647");
    EXPECT_EQ(IntToStr(INT32_MIN), "-2147483648");
}

} // namespace
