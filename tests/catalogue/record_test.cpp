/*
 * Checks how a row of five texts becomes a fixed-size binary record and how such a record is read
 * back, as a TPhone or as texts. Writers run over a prefilled buffer and the result is compared
 * byte for byte with RecordBytes; readers get records built by RecordBytes, some of them damaged
 * first.
 */
#include <gtest/gtest.h>

#include "catalogue/catalogue.h"
#include "tests/support/error_of.h"
#include "tests/support/record_bytes.h"
#include "tests/support/table_builder.h"

using catalogue::RecordSize;
using catalogue::RowTexts;
using catalogue::TPhone;
using testsupport::RecordBytes;
using testsupport::W;

namespace {

// What `write` writes into a record of 0x55 bytes, so that a byte it leaves shows.
template <class Write>
std::string Written(Write write)
{
    std::string out(RecordSize, '\x55');
    write(std::span<char, RecordSize>(out.data(), RecordSize));
    return out;
}

std::span<const char, RecordSize> Record(const std::string& bytes)
{
    // The span only points into `bytes`, which must hold at least RecordSize bytes and outlive it.
    // A temporary string will do when the span is used within the same full expression.
    return std::span<const char, RecordSize>(bytes.data(), RecordSize);
}

std::string EncodeRowBytes(const RowTexts& texts)
{
    return Written([&texts](std::span<char, RecordSize> out) { catalogue::EncodeRow(texts, out); });
}

std::string Encode(const TPhone& phone)
{
    return Written(
        [&phone](std::span<char, RecordSize> out) { catalogue::EncodeRecord(phone, out); });
}

TEST(Record, ARowIsWrittenAsTheExactBytesOfTheLayout)
{
    // "$10" is hexadecimal, so the quantity stored is 16.
    EXPECT_EQ(EncodeRowBytes({W("Сотовый"), "A-100", W("Заря"), "-1500", "$10"}),
              RecordBytes(W("Сотовый"), "A-100", W("Заря"), -1500, 16));
}

TEST(Record, TextsAreCutToThirtyCharacters)
{
    const std::string thirty(30, 'a');
    const std::string fortyFive = std::string(30, 'b') + std::string(15, 'c');
    const std::string bytes = EncodeRowBytes({thirty, fortyFive, "", "0", "0"});
    EXPECT_EQ(bytes, RecordBytes(thirty, std::string(30, 'b'), "", 0, 0));
    // Each text takes a length byte and thirty characters, so the three lengths stand at 0, 31 and
    // 62.
    EXPECT_EQ(bytes[0], 30);
    EXPECT_EQ(bytes[31], 30);
    EXPECT_EQ(bytes[62], 0);
}

// The price is converted before the quantity, and a row that fails writes nothing.
TEST(Record, PriceIsConvertedBeforeQuantityAndAFailedRowWritesNothing)
{
    struct Case
    {
        RowTexts row;
        std::string message;
    };
    // In the first case both numbers are bad, and the message quotes the empty price, not "x". In
    // the second the price 1 converts and the quantity fails, so a price stored before the
    // quantity was checked would show in the buffer.
    for (const Case& c : {Case{{"", "", "", "", "x"}, "'' is not a valid integer value"},
                          Case{{"", "", "", "1", "x y"}, "'x y' is not a valid integer value"}}) {
        std::string out(RecordSize, '\x55');
        EXPECT_EQ(testsupport::ErrorOf([&] {
                      catalogue::EncodeRow(c.row,
                                           std::span<char, RecordSize>(out.data(), RecordSize));
                  }),
                  c.message);
        EXPECT_EQ(out, std::string(RecordSize, '\x55'));
    }
}

TEST(Record, ReadingIgnoresPaddingAndReadsALengthAboveThirtyAsThirty)
{
    std::string bytes = RecordBytes("ab", std::string(30, 'm'), "f", 7, -2);
    bytes[3] = 'Z';     // after Kind's two counted characters
    bytes[94] = '\x7F'; // alignment
    // The length has to be read as an unsigned byte: where char is signed, 200 is held as -56.
    // Model has all thirty characters filled, so reading it as thirty gives the whole text.
    bytes[31] = static_cast<char>(200);
    const TPhone phone = catalogue::DecodeRecord(Record(bytes));
    EXPECT_EQ(phone.Kind.View(), "ab");
    EXPECT_EQ(phone.Model.View(), std::string(30, 'm'));
    EXPECT_EQ(phone.Maker.View(), "f");
    EXPECT_EQ(phone.Price, 7);
    EXPECT_EQ(phone.Quantity, -2);
    EXPECT_EQ(catalogue::RecordTexts(Record(bytes)),
              (RowTexts{"ab", std::string(30, 'm'), "f", "7", "-2"}));

    // Writing a record back gives clean zero padding, whatever was read.
    EXPECT_EQ(Encode(phone), RecordBytes("ab", std::string(30, 'm'), "f", 7, -2));
}

TEST(Record, ARecordIsReadAsTheFiveTextsWithDecimalNumbers)
{
    EXPECT_EQ(catalogue::RecordTexts(Record(RecordBytes(W("Дисковый"), "", "X", INT32_MIN, 0))),
              (RowTexts{W("Дисковый"), "", "X", "-2147483648", "0"}));
}

TEST(Record, LeadingZerosAndPlusDoNotSurviveARoundTrip)
{
    // Only the values are stored: "+007" becomes 7, and "0x1F" is 1 * 16 + 15 = 31.
    const RowTexts back =
        catalogue::RecordTexts(Record(EncodeRowBytes({"k", "m", "f", "+007", "0x1F"})));
    EXPECT_EQ(back[catalogue::PriceColumn], "7");
    EXPECT_EQ(back[catalogue::QuantityColumn], "31");
}

TEST(Record, OnlyPriceAndQuantityAreNumberColumns)
{
    // The range goes one step past both ends, so columns that do not exist must answer false.
    for (int column = -1; column <= catalogue::ColumnCount; ++column) {
        EXPECT_EQ(catalogue::IsNumberColumn(column), column == 3 || column == 4) << column;
    }
}

} // namespace
