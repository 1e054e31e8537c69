#include <gtest/gtest.h>

#include "catalogue/catalogue.h"
#include "tests/support/table_builder.h"

using catalogue::AnsiSameText;
using testsupport::W;

namespace {

TEST(AnsiSameText, IgnoresCaseOfLatinAndEveryCyrillicLetter)
{
    EXPECT_TRUE(AnsiSameText("Nokia 3310", "nOKIA 3310"));
    EXPECT_TRUE(
        AnsiSameText(W("АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ"), W("абвгдежзийклмнопрстуфхцчшщъыьэюя")));
    EXPECT_TRUE(AnsiSameText(W("Ёлка"), W("ёЛКА")));
    EXPECT_TRUE(AnsiSameText(W("ЂЃЉЊЌЋЏЎЈҐЄЇІЅ"), W("ђѓљњќћџўјґєїіѕ")));
    EXPECT_TRUE(AnsiSameText("", ""));
}

TEST(AnsiSameText, EveryOtherByteMustMatch)
{
    EXPECT_FALSE(AnsiSameText(W("Сотовый "), W("сотовый"))) << "a trailing blank counts";
    EXPECT_FALSE(AnsiSameText(W("Сотовый"), W("Сотов"))) << "equality, not containment";
    EXPECT_FALSE(AnsiSameText(W("е"), W("ё"))) << "е and ё are different letters";
    EXPECT_FALSE(AnsiSameText("@", "`"));
    EXPECT_FALSE(AnsiSameText("[", "{"));
    // Bytes that are no letters keep their identity even where a letter sits 0x20 away.
    EXPECT_FALSE(AnsiSameText("\xA0", "\xC0"));
    EXPECT_FALSE(AnsiSameText("\x98", "\xB8"));
    // A Latin letter never matches the Cyrillic letter that looks like it.
    EXPECT_FALSE(AnsiSameText("A", W("А")));
}

TEST(AnsiSameText, LowerCaseOfALowerCaseByteIsItself)
{
    // Each capital maps to a small letter that maps to itself, so the folding is consistent.
    for (int c = 0; c < 256; ++c) {
        const unsigned char lower = catalogue::AnsiLowerByte(static_cast<unsigned char>(c));
        EXPECT_EQ(catalogue::AnsiLowerByte(lower), lower) << c;
    }
}

} // namespace
