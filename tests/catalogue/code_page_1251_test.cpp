/*
 * Checks the Windows-1251 conversion in both directions and the test for well-formed UTF-8. Two
 * small helpers wrap the appending converters so that each case compares a fresh string. One test
 * walks through all 256 byte values; two tables of cases then feed parameterised tests, one for
 * characters that go both ways and one for input that the code page cannot hold or that is not
 * UTF-8.
 */
#include <set>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "catalogue/code_page_1251.h"

namespace {

std::string ToUtf8(std::string_view cp1251)
{
    std::string utf8;
    catalogue::AppendUtf8(cp1251, utf8);
    return utf8;
}

std::string ToCp1251(std::string_view utf8)
{
    std::string bytes;
    catalogue::AppendCp1251(utf8, bytes);
    return bytes;
}

TEST(CodePage1251, EveryByteHasItsOwnCharacterAndComesBack)
{
    std::set<char16_t> seen;
    std::string all;
    for (int b = 0; b < 256; ++b) {
        const char16_t c = catalogue::Cp1251ToUnicode(static_cast<unsigned char>(b));
        // insert reports false for a character that an earlier byte already gave, so 256 passes
        // prove the mapping one-to-one.
        EXPECT_TRUE(seen.insert(c).second) << "byte " << b;
        EXPECT_EQ(static_cast<unsigned char>(catalogue::UnicodeToCp1251(c)), b);
        all.push_back(static_cast<char>(b));
    }
    const std::string utf8 = ToUtf8(all);
    EXPECT_TRUE(catalogue::IsValidUtf8(utf8));
    // The text begins with byte 0x00, so the round trip also shows that a NUL does not end the
    // conversion.
    EXPECT_EQ(ToCp1251(utf8), all);
}

struct Mapping
{
    const char* name;
    std::string_view cp1251;
    std::string_view utf8;
};

// The same characters as Windows-1251 bytes and as UTF-8 (the test's source is UTF-8).
const Mapping Mappings[] = {
    {"ASCII", "Nokia 3310", "Nokia 3310"},
    {"RussianAlphabetEnds", "\xC0\xDF\xE0\xFF", "АЯая"},
    {"Yo", "\xA8\xB8", "Ёё"},
    {"UkrainianAndBelarusian", "\xAA\xBA\xAF\xBF\xB2\xB3\xA5\xB4\xA1\xA2", "ЄєЇїІіҐґЎў"},
    {"Signs", "\x88\xB9\x96\x97\xAB\xBB\x99\xA0", "€№–—«»™\u00A0"},
    {"Unassigned0x98KeepsItsCode", "\x98", "\xC2\x98"},
};

class CodePageMapping : public ::testing::TestWithParam<Mapping>
{};

TEST_P(CodePageMapping, GoesBothWays)
{
    const Mapping& m = GetParam();
    EXPECT_EQ(ToUtf8(m.cp1251), m.utf8);
    EXPECT_EQ(ToCp1251(m.utf8), m.cp1251);
}

// The case name becomes the end of the test name, where googletest takes only letters, digits and
// underscores, and no duplicates.
INSTANTIATE_TEST_SUITE_P(Cases, CodePageMapping, ::testing::ValuesIn(Mappings),
                         [](const auto& info) { return std::string(info.param.name); });

struct Unheld
{
    const char* name;
    std::string_view utf8;
    std::string_view cp1251;
};

// What the code page cannot hold, and bytes that are no UTF-8, each become one '?'.
const Unheld Unhelds[] = {
    {"GreekLetter", "a\u03B1b", "a?b"},         {"OutsideTheBasicPlane", "\U0001F4F1!", "?!"},
    {"StrayContinuationByte", "a\x80z", "a?z"}, {"OverlongSlash", "\xC0\xAF", "??"},
    {"Surrogate", "\xED\xA0\x80", "???"},       {"CutAtTheEnd", "ok\xD0", "ok?"},
};

class CodePageUnheld : public ::testing::TestWithParam<Unheld>
{};

TEST_P(CodePageUnheld, BecomesAQuestionMark)
{
    // A well-formed character costs one mark whatever its length, as the two bytes of U+03B1 do,
    // but ill-formed input costs one per byte: ED A0 80 gives three.
    EXPECT_EQ(ToCp1251(GetParam().utf8), GetParam().cp1251);
}

INSTANTIATE_TEST_SUITE_P(Cases, CodePageUnheld, ::testing::ValuesIn(Unhelds),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CodePage1251, TellsWellFormedUtf8Apart)
{
    EXPECT_TRUE(catalogue::IsValidUtf8(""));
    EXPECT_TRUE(catalogue::IsValidUtf8("plain ASCII, longer than one word of eight"));
    EXPECT_TRUE(catalogue::IsValidUtf8("Телефон \U0001F4F1"));
    EXPECT_TRUE(catalogue::IsValidUtf8("\xF4\x8F\xBF\xBF")); // U+10FFFF
    // Windows-1251 Cyrillic: lead bytes without continuations.
    EXPECT_FALSE(catalogue::IsValidUtf8("\xD2\xE5\xEB\xE5\xF4\xEE\xED"));
    EXPECT_FALSE(catalogue::IsValidUtf8("\xF4\x90\x80\x80")); // above U+10FFFF
    EXPECT_FALSE(catalogue::IsValidUtf8("\xE0\x80\xAF"));     // overlong
    EXPECT_FALSE(catalogue::IsValidUtf8("12345678\xD0"));     // cut after a run of ASCII
}

} // namespace
