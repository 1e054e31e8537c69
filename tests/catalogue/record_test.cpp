#include "test_support.h"

using catalogue::RecordSize;
using catalogue::RowTexts;
using catalogue::Table;
using catalogue::TPhone;
using test::W;
using testsupport::RecordBytes;

namespace {

std::string Encode(const TPhone& phone)
{
    std::string out(RecordSize, '\x55');
    catalogue::EncodeRecord(phone, std::span<char, RecordSize>(out.data(), RecordSize));
    return out;
}

TPhone Decode(const std::string& bytes)
{
    return catalogue::DecodeRecord(std::span<const char, RecordSize>(bytes.data(), RecordSize));
}

Table OneRow(const RowTexts& texts)
{
    return test::MakeTable({texts});
}

TEST(Record, RowToRecordGivesTheExactBytesOfTheLayout)
{
    const Table table = OneRow({W("Сотовый"), "A-100", W("Заря"), "-1500", "$10"});
    const TPhone phone = catalogue::RowToRecord(table, 1);
    EXPECT_EQ(phone.Price, -1500);
    EXPECT_EQ(phone.Quantity, 16);
    EXPECT_EQ(Encode(phone), RecordBytes(W("Сотовый"), "A-100", W("Заря"), -1500, 16));
}

TEST(Record, TextsAreCutToThirtyCharacters)
{
    const std::string thirty(30, 'a');
    const std::string fortyFive = std::string(30, 'b') + std::string(15, 'c');
    const Table table = OneRow({thirty, fortyFive, "", "0", "0"});
    const std::string bytes = Encode(catalogue::RowToRecord(table, 1));
    EXPECT_EQ(bytes, RecordBytes(thirty, std::string(30, 'b'), "", 0, 0));
    EXPECT_EQ(bytes[0], 30);
    EXPECT_EQ(bytes[31], 30);
    EXPECT_EQ(bytes[62], 0);
}

TEST(Record, PriceIsConvertedBeforeQuantity)
{
    EXPECT_EQ(test::ErrorOf([] {
                  (void)catalogue::RowToRecord(OneRow({"", "", "", "", "x"}), 1);
              }),
              "'' is not a valid integer value");
    EXPECT_EQ(test::ErrorOf([] {
                  (void)catalogue::RowToRecord(OneRow({"", "", "", "1", "x y"}), 1);
              }),
              "'x y' is not a valid integer value");
}

TEST(Record, ReadingIgnoresPaddingAndReadsALengthAboveThirtyAsThirty)
{
    std::string bytes = RecordBytes("ab", std::string(30, 'm'), "f", 7, -2);
    bytes[3] = 'Z';     // after Kind's two counted characters
    bytes[94] = '\x7F'; // alignment
    bytes[31] = static_cast<char>(200);
    const TPhone phone = Decode(bytes);
    EXPECT_EQ(phone.Kind.View(), "ab");
    EXPECT_EQ(phone.Model.View(), std::string(30, 'm'));
    EXPECT_EQ(phone.Maker.View(), "f");
    EXPECT_EQ(phone.Price, 7);
    EXPECT_EQ(phone.Quantity, -2);

    // Writing a record back gives clean zero padding, whatever was read.
    EXPECT_EQ(Encode(phone), RecordBytes("ab", std::string(30, 'm'), "f", 7, -2));
}

TEST(Record, RecordToRowWritesTheFiveTextsWithDecimalNumbers)
{
    Table table;
    table.SetRowCount(3);
    catalogue::RecordToRow(Decode(RecordBytes(W("Дисковый"), "", "X", INT32_MIN, 0)), table, 2);
    EXPECT_EQ(table.RowAt(2), (RowTexts{W("Дисковый"), "", "X", "-2147483648", "0"}));
    EXPECT_EQ(catalogue::RecordTexts(std::span<const char, RecordSize>(
                  RecordBytes("k", "m", "f", 5, 6).data(), RecordSize)),
              (RowTexts{"k", "m", "f", "5", "6"}));
}

TEST(Record, LeadingZerosAndPlusDoNotSurviveARoundTrip)
{
    Table table = OneRow({"k", "m", "f", "+007", "0x1F"});
    catalogue::RecordToRow(catalogue::RowToRecord(table, 1), table, 1);
    EXPECT_EQ(table.Cells(3, 1), "7");
    EXPECT_EQ(table.Cells(4, 1), "31");
}

} // namespace
