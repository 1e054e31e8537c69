/*
 * Checks the conversion between text and 32-bit integers both ways: each text of a shared table
 * must give its value or an error quoting it whole, and numbers out to both ends of the range must
 * be written as plain decimal.
 */
#include <climits>

#include <gtest/gtest.h>

#include "catalogue/catalogue.h"
#include "tests/support/error_of.h"
#include "tests/support/integer_texts.h"
#include "tests/support/table_builder.h"

using catalogue::IntToStr;
using catalogue::StrToInt;

namespace {

class IntegerTextRule : public ::testing::TestWithParam<testsupport::IntegerText>
{};

TEST_P(IntegerTextRule, ConvertsOrNamesTheWholeText)
{
    const testsupport::IntegerText& c = GetParam();
    const std::string text = testsupport::W(c.text);
    if (c.valid) {
        EXPECT_EQ(StrToInt(text), c.value);
    } else {
        EXPECT_EQ(testsupport::ErrorOf([&] { (void)StrToInt(text); }),
                  "'" + text + "' is not a valid integer value");
        // Starts at a value other than 0, so that a failed conversion that cleared its output
        // would show.
        std::int32_t untouched = 77;
        EXPECT_FALSE(catalogue::TryStrToInt(text, untouched));
        EXPECT_EQ(untouched, 77);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, IntegerTextRule, ::testing::ValuesIn(testsupport::IntegerTexts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(IntToStr, WritesPlainDecimal)
{
    EXPECT_EQ(IntToStr(0), "0");
    EXPECT_EQ(IntToStr(7), "7");
    EXPECT_EQ(IntToStr(-250), "-250");
    EXPECT_EQ(IntToStr(INT32_MAX), "2147483647");
    // The magnitude 2147483648 does not fit in an int32_t, so negating before writing would
    // overflow here.
    EXPECT_EQ(IntToStr(INT32_MIN), "-2147483648");
}

} // namespace
