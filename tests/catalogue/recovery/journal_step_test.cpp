// The journal's bytes of each edit: every kind reads back as it was written, the bytes of the
// one-row kinds are those of every journal written so far, and bytes that are no step read back
// as none.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/recovery/journal_step.h"
#include "tests/support/table_builder.h"

namespace rec = catalogue::recovery;
using catalogue::AppendRows;
using catalogue::DeleteRows;
using catalogue::InsertRows;
using catalogue::ReorderRows;
using catalogue::ReplaceRows;
using catalogue::RowTexts;
using catalogue::SetCellText;
using catalogue::TableEdit;
using rec::JournalStep;

namespace {

// EncodeStep puts the bytes into the string it is given, so each call starts with an empty one. It
// throws for an edit that has no journal form.
std::string Encoded(const JournalStep& step)
{
    std::string bytes;
    rec::EncodeStep(step, bytes);
    return bytes;
}

void ExpectSameStep(const JournalStep& read, const JournalStep& written)
{
    EXPECT_EQ(read.currentCol, written.currentCol);
    EXPECT_EQ(read.currentRow, written.currentRow);
    // Two edits are the same when they give the same bytes; the bytes of every kind are
    // checked against the fields below.
    EXPECT_EQ(Encoded(read), Encoded(written));
}

// Bytes written by the journal before it kept several rows in one step, kind by kind, with
// the edit each must read back as.
struct FormerBytes
{
    const char* name;
    std::string_view bytes;
    JournalStep step;
};

// Must stay above Former, which copies it: objects in one source file are initialised in the order
// they are defined. The escapes keep the nine bytes of the first text independent of this file's
// encoding.
const RowTexts Samsung{"\xCA\xED\xEE\xEF\xEE\xF7\xED\xFB\xE9", "N456", "Samsung", "1500", "3"};

// A step is a kind byte, the current column and row as four-byte little-endian numbers, then the
// edit's own data; FF FF FF FF is -1. A text is a four-byte length and its bytes. The append is
// thus 9 + 13 + 8 + 11 + 8 + 5 = 54 bytes. Sizes are passed explicitly because a string_view made
// from a plain literal would end at the first zero byte.
const FormerBytes Former[] = {
    {"append",
     std::string_view("\x01\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x09\x00\x00\x00\xCA\xED\xEE\xEF\xEE"
                      "\xF7\xED\xFB\xE9\x04\x00\x00\x00\x4E\x34\x35\x36\x07\x00\x00\x00\x53\x61"
                      "\x6D\x73\x75\x6E\x67\x04\x00\x00\x00\x31\x35\x30\x30\x01\x00\x00\x00\x33",
                      54),
     {AppendRows{{Samsung}}, -1, -1}},
    {"insert",
     std::string_view("\x02\x01\x00\x00\x00\x02\x00\x00\x00\x02\x00\x00\x00\x01\x00\x00\x00\x61"
                      "\x00\x00\x00\x00\x01\x00\x00\x00\x63\x02\x00\x00\x00\x2D\x37\x01\x00\x00"
                      "\x00\x30",
                      38),
     {InsertRows{{2}, {{"a", "", "c", "-7", "0"}}}, 1, 2}},
    {"delete",
     std::string_view("\x03\x04\x00\x00\x00\x03\x00\x00\x00\x03\x00\x00\x00", 13),
     {DeleteRows{{3}}, 4, 3}},
    {"set cell",
     std::string_view("\x04\x03\x00\x00\x00\x01\x00\x00\x00\x03\x00\x00\x00\x01\x00\x00\x00\x05"
                      "\x00\x00\x00\x31\x32\x33\x34\x35",
                      26),
     {SetCellText{3, 1, "12345"}, 3, 1}},
    {"sort",
     std::string_view("\x05\x00\x00\x00\x00\x01\x00\x00\x00\x02\x00\x00\x00", 13),
     {ReorderRows{{}, 2, std::nullopt}, 0, 1}},
    {"permute",
     std::string_view("\x06\x02\x00\x00\x00\x03\x00\x00\x00\x03\x00\x00\x00\x03\x00\x00\x00\x01"
                      "\x00\x00\x00\x02\x00\x00\x00",
                      25),
     {ReorderRows{{3, 1, 2}, std::nullopt, std::nullopt}, 2, 3}},
};

class FormerJournal : public testing::TestWithParam<FormerBytes>
{};

// Both directions are held to the fixed bytes: the step written by hand must encode to them, and
// so must the step decoded from them. Comparing the variant's index first shows a wrong kind of
// edit directly.
TEST_P(FormerJournal, ReadsAsItsEditAndIsWrittenTheSame)
{
    const FormerBytes& c = GetParam();
    const std::optional<JournalStep> read = rec::DecodeStep(c.bytes);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->currentCol, c.step.currentCol);
    EXPECT_EQ(read->currentRow, c.step.currentRow);
    EXPECT_EQ(read->edit.index(), c.step.edit.index());
    EXPECT_EQ(Encoded(c.step), c.bytes);
    EXPECT_EQ(Encoded(*read), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(OneRowKinds, FormerJournal, testing::ValuesIn(Former),
                         [](const testing::TestParamInfo<FormerBytes>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name) {
                                 // Test names may not contain spaces, so "set cell" becomes
                                 // "set_cell".
                                 ch = ch == ' ' ? '_' : ch;
                             }
                             return name;
                         });

// The fields of the former bytes, read one by one, so that a codec that wrote them wrongly both
// ways would still fail.
TEST(JournalStep, FormerBytesGiveTheirFields)
{
    // The entries of Former are picked by position, so a new one inserted among them would shift
    // the indexes used here.
    const auto append = rec::DecodeStep(Former[0].bytes);
    ASSERT_TRUE(append);
    EXPECT_EQ(std::get<AppendRows>(append->edit).rows, std::vector<RowTexts>{Samsung});
    const auto insert = rec::DecodeStep(Former[1].bytes);
    ASSERT_TRUE(insert);
    EXPECT_EQ(std::get<InsertRows>(insert->edit).positions, std::vector<int>{2});
    EXPECT_EQ(std::get<InsertRows>(insert->edit).rows,
              (std::vector<RowTexts>{{"a", "", "c", "-7", "0"}}));
    const auto removal = rec::DecodeStep(Former[2].bytes);
    ASSERT_TRUE(removal);
    EXPECT_EQ(std::get<DeleteRows>(removal->edit).positions, std::vector<int>{3});
    const auto cell = rec::DecodeStep(Former[3].bytes);
    ASSERT_TRUE(cell);
    const auto& set = std::get<SetCellText>(cell->edit);
    EXPECT_EQ(set.col, 3);
    EXPECT_EQ(set.row, 1);
    EXPECT_EQ(set.text, "12345");
    const auto sort = rec::DecodeStep(Former[4].bytes);
    ASSERT_TRUE(sort);
    EXPECT_EQ(std::get<ReorderRows>(sort->edit).sortColumn, 2);
    // A sort is stored as its column alone, and a permutation as its order alone, so each comes
    // back with the other field empty.
    EXPECT_TRUE(std::get<ReorderRows>(sort->edit).order.empty());
    const auto permute = rec::DecodeStep(Former[5].bytes);
    ASSERT_TRUE(permute);
    EXPECT_EQ(std::get<ReorderRows>(permute->edit).order, (std::vector<int>{3, 1, 2}));
    EXPECT_FALSE(std::get<ReorderRows>(permute->edit).sortColumn);
}

struct RoundTrip
{
    // Used unchanged as the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    JournalStep step;
    // The kind byte the step is written with.
    rec::StepKind kind;
};

// The kinds for many rows also serve for no rows at all; exactly one row takes the older kinds
// above. The text of 300 characters needs more than one byte of its length: 300 is 0x12C, written
// 2C 01 00 00.
const RoundTrip RoundTrips[] = {
    {"no_rows_appended", {AppendRows{}, 0, 0}, rec::StepKind::AppendMany},
    {"rows_appended",
     {AppendRows{{{"a", "b", "c", "1", "2"}, {std::string(300, 'x'), "", "", "", "\xFF"}}}, 1, 3},
     rec::StepKind::AppendMany},
    {"rows_inserted",
     {InsertRows{{1, 4}, {{"a", "", "", "", ""}, {"", "", "", "", "b"}}}, 0, 1},
     rec::StepKind::InsertMany},
    {"rows_deleted", {DeleteRows{{2, 3, 9}}, 4, 2}, rec::StepKind::DeleteMany},
    {"empty_text_set", {SetCellText{0, 7, ""}, -1, -1}, rec::StepKind::SetCell},
    {"sort_with_its_order_kept_as_its_column",
     {ReorderRows{{}, catalogue::QuantityColumn, std::nullopt}, 0, 1},
     rec::StepKind::Sort},
    {"undo_of_a_sort", {ReorderRows{{2, 1}, std::nullopt, 3}, 0, 1}, rec::StepKind::Permute},
};

class JournalRoundTrip : public testing::TestWithParam<RoundTrip>
{};

TEST_P(JournalRoundTrip, ReadsBackAsWritten)
{
    const RoundTrip& c = GetParam();
    const std::string bytes = Encoded(c.step);
    // Stops the test here if nothing was written, since front() of an empty string is undefined.
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(static_cast<rec::StepKind>(bytes.front()), c.kind);
    const std::optional<JournalStep> read = rec::DecodeStep(bytes);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->edit.index(), c.step.edit.index());
    ExpectSameStep(*read, c.step);
    // Cut anywhere, or with a byte more, the bytes are no step.
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        // Size 0 is among the cuts, so empty input must be refused too. No beginning of a step may
        // pass for a shorter step, which matters when a write stopped half way.
        EXPECT_FALSE(rec::DecodeStep(std::string_view(bytes).substr(0, size))) << size;
    }
    // Decoding has to use up its input exactly; even a zero byte left over makes it fail.
    EXPECT_FALSE(rec::DecodeStep(bytes + '\0'));
}

INSTANTIATE_TEST_SUITE_P(EveryKind, JournalRoundTrip, testing::ValuesIn(RoundTrips),
                         [](const testing::TestParamInfo<RoundTrip>& info) {
                             return std::string(info.param.name);
                         });

// The round trip above compares steps by their bytes, so here the decoded fields themselves are
// looked at. The encoded string is a temporary that is gone before they are read, so the decoded
// step must own its texts.
TEST(JournalStep, TheRowsOfAManyRowsStepAreReadBack)
{
    const JournalStep written{InsertRows{{1, 4}, {{"a", "", "", "", ""}, {"", "", "", "", "b"}}}};
    const auto read = rec::DecodeStep(Encoded(written));
    ASSERT_TRUE(read);
    const auto& rows = std::get<InsertRows>(read->edit);
    EXPECT_EQ(rows.positions, (std::vector<int>{1, 4}));
    EXPECT_EQ(rows.rows[1][4], "b");
}

TEST(JournalStep, KeepsOfASortOnlyItsColumnAndNothingOfAReplace)
{
    // The order {3, 1, 2} is given together with a column, and the column wins: the order is
    // dropped from what the journal keeps.
    const TableEdit sort = ReorderRows{{3, 1, 2}, catalogue::MakerColumn, std::nullopt};
    const std::optional<JournalStep> kept = rec::JournalStepOf(sort);
    ASSERT_TRUE(kept);
    EXPECT_TRUE(std::get<ReorderRows>(kept->edit).order.empty());
    EXPECT_EQ(std::get<ReorderRows>(kept->edit).sortColumn, catalogue::MakerColumn);
    // A replacement of the rows has no step. JournalStepOf says so with an empty result, while
    // encoding one anyway throws, so a caller has to ask JournalStepOf first.
    EXPECT_FALSE(rec::JournalStepOf(ReplaceRows{}));
    EXPECT_THROW(Encoded({ReplaceRows{}}), std::invalid_argument);
}

// Bad input is answered with an empty optional. An exception, such as one from reserving room for
// the claimed rows, would fail the test too, so a count has to be checked against the bytes that
// are left.
TEST(JournalStep, UnknownKindsAndImpossibleCountsAreNoStep)
{
    EXPECT_FALSE(rec::DecodeStep(std::string_view("\x00\x00\x00\x00\x00\x00\x00\x00\x00", 9)));
    // These nine bytes have the full length of a kind, column and row, so the kind is what is
    // wrong with them: neither 0 nor 10 is one.
    EXPECT_FALSE(rec::DecodeStep(std::string_view("\x0A\x00\x00\x00\x00\x00\x00\x00\x00", 9)));
    // Rows appended: a count of 2^32 - 1 rows in a few bytes.
    EXPECT_FALSE(rec::DecodeStep(
        std::string_view("\x07\x00\x00\x00\x00\x00\x00\x00\x00\xFF\xFF\xFF\xFF\x00\x00", 15)));
}

} // namespace
