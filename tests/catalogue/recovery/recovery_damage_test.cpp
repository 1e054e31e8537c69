#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/file/memory_room.h"
#include "catalogue/recovery/checksum.h"
#include "catalogue/recovery/copy_format.h"
#include "recovery_support.h"
#include "tests/support/child_report.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"

namespace {

using namespace recoverytest;
namespace fs = std::filesystem;
namespace rec = catalogue::recovery;
using testsupport::ReadBytes;
using testsupport::WriteBytes;

// A copy of three rows and the bytes of its journal file after each flush: the base alone,
// then one step a flush.
class DamagedCopyTest : public testsupport::ScratchFolder
{
protected:
    void SetUp() override
    {
        ScratchFolder::SetUp();
        copy_.emplace(Path("data/copies"));
        Table live = ThreeRows();
        StartCopy(*copy_, live);
        Keep(live);
        const RowTexts added{W("Сотовый"), std::string(200, 'm'), "", "1", "2"};
        const JournalStep steps[] = {SetCell(0, 1, W("Дисковый")), AppendOne(added),
                                     SortStep(catalogue::KindColumn)};
        for (const JournalStep& step : steps) {
            ASSERT_TRUE(rec::ApplyStep(step, live));
            copy_->Record(JournalStep(step));
            copy_->Flush();
            Keep(live);
        }
    }

    void Keep(const Table& live)
    {
        tables_.push_back(live);
        files_.push_back(ReadBytes(copy_->File()));
        headers_.push_back(copy_->Header());
    }

    // Reads `bytes` as a copy beside the real one, with its base.
    RecoveredWork ReadAs(const std::string& bytes)
    {
        const fs::path file = Path("data/copies/damaged.recovery");
        WriteBytes(file, bytes);
        fs::copy_file(rec::BaseFileOf(copy_->File(), 1), rec::BaseFileOf(file, 1),
                      fs::copy_options::overwrite_existing);
        return rec::ReadRecoveryCopy(file);
    }

    // Where the journal of flush `i` ends in the file.
    std::size_t JournalEnd(std::size_t i) const
    {
        // All flushes of the fixture extend one journal, so the step of flush i fills the bytes
        // from JournalEnd(i - 1) up to, but not including, JournalEnd(i).
        return headers_[i].journalStart + headers_[i].journalLength;
    }

    // Optional because it is built in SetUp and some tests end it early with reset(), which leaves
    // its files behind.
    std::optional<RecoveryCopy> copy_;
    std::vector<Table> tables_;
    std::vector<std::string> files_;
    std::vector<rec::CopyHeader> headers_;
};

TEST_F(DamagedCopyTest, LastStepCutAtEveryByteGivesTheTableBeforeIt)
{
    const std::size_t last = files_.size() - 1;
    const std::string& before = files_[last - 1];
    const std::string& after = files_[last];
    // The first cut keeps no byte of the last step and the final one keeps all but its last byte.
    // A cut at JournalEnd(last) would be the whole step, so the loop stops before it.
    for (std::size_t cut = JournalEnd(last - 1); cut < JournalEnd(last); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        // A power cut while the step was written: its header never came.
        const std::string torn = before.substr(0, rec::HeaderRegionSize) +
                                 after.substr(rec::HeaderRegionSize, cut - rec::HeaderRegionSize);
        const RecoveredWork unclaimed = ReadAs(torn);
        ExpectSameTable(tables_[last - 1], unclaimed.table);
        // The older header ends the journal before the torn bytes, so ignoring them loses nothing
        // that was claimed.
        EXPECT_FALSE(unclaimed.partial);
        // The file lost its end after the header claimed it: the step is missing, and said so.
        const RecoveredWork lost = ReadAs(after.substr(0, cut));
        ExpectSameTable(tables_[last - 1], lost.table);
        EXPECT_TRUE(lost.partial);
    }
}

TEST_F(DamagedCopyTest, HeaderTornAtEveryByteLeavesTheHeaderBeforeIt)
{
    // The last header went into the slot of the one two flushes before it.
    const std::size_t last = files_.size() - 1;
    const std::size_t slot = (headers_[last].sequence % 2) * rec::HeaderSlotSize;
    const std::string header = rec::EncodeHeader(headers_[last]);
    for (std::size_t cut = 0; cut < header.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        std::string torn = files_[last];
        torn.replace(slot + cut, header.size() - cut, files_[last - 2], slot + cut,
                     header.size() - cut);
        const RecoveredWork work = ReadAs(torn);
        // Where the bytes not yet written already held what the new header has there (the
        // clocks of two flushes can agree), the slot holds the new header whole.
        const bool whole = torn.compare(slot, header.size(), header) == 0;
        ExpectSameTable(tables_[whole ? last : last - 1], work.table);
        // Torn, the slot says the last changes are lost; where the new bytes written are the
        // same as the older header's, it is simply that older header.
        const bool older = torn.compare(slot, rec::HeaderSlotSize, files_[last - 2], slot,
                                        rec::HeaderSlotSize) == 0;
        EXPECT_EQ(work.partial, !whole && !older);
    }
}

TEST_F(DamagedCopyTest, DamagedByteInTheMiddleGivesTheTableBeforeTheDamagedStep)
{
    const std::string& whole = files_.back();
    // Every byte of the second step (its frame included), flipped in turn.
    for (std::size_t at = JournalEnd(1); at < JournalEnd(2); ++at) {
        SCOPED_TRACE("byte " + std::to_string(at));
        std::string damaged = whole;
        damaged[at] = static_cast<char>(damaged[at] ^ 0x20);
        const RecoveredWork work = ReadAs(damaged);
        // Reading ends at the damaged step: the third step is whole in the file but must not be
        // applied without the second, so the table after the first step comes back.
        ExpectSameTable(tables_[1], work.table);
        EXPECT_TRUE(work.partial);
    }
}

TEST_F(DamagedCopyTest, CopyThatGivesNothingIsUnusable)
{
    // One bit is changed in both slots, because a single good header would still be enough to read
    // the copy.
    std::string noHeader = files_.back();
    noHeader[10] = static_cast<char>(noHeader[10] ^ 1);
    noHeader[rec::HeaderSlotSize + 10] = static_cast<char>(noHeader[rec::HeaderSlotSize + 10] ^ 1);
    EXPECT_THROW(ReadAs(noHeader), rec::UnusableCopy);

    // Here headers and journal are whole and only the base lacks its last byte.
    const std::string base = ReadBytes(rec::BaseFileOf(copy_->File(), 1));
    WriteBytes(rec::BaseFileOf(copy_->File(), 1), base.substr(0, base.size() - 1));
    EXPECT_THROW(ReadAs(files_.back()), rec::UnusableCopy);
}

// A header with a good checksum whose lengths pass its files' sizes takes no more memory than
// the files hold: a journal claimed past the file's end gives the steps the file holds and says
// the rest is lost; a base claimed larger than its file is damaged.
TEST_F(DamagedCopyTest, LengthBeyondItsFileIsBoundedByTheFile)
{
    struct Case
    {
        const char* name;
        void (*change)(rec::CopyHeader&);
        bool damaged;
    };
    for (const Case c : {
             Case{"journal length", [](rec::CopyHeader& h) { h.journalLength = 1ULL << 60; },
                  false},
             Case{"journal length just past the end",
                  [](rec::CopyHeader& h) { h.journalLength += 1; }, false},
             Case{"journal start", [](rec::CopyHeader& h) { h.journalStart = ~0ULL - 8; }, false},
             Case{"base size", [](rec::CopyHeader& h) { h.baseSize = 1ULL << 60; }, true},
             Case{"base size just past the end", [](rec::CopyHeader& h) { h.baseSize += 1; }, true},
         }) {
        SCOPED_TRACE(c.name);
        rec::CopyHeader header = headers_.back();
        c.change(header);
        header.sequence += 1;
        std::string bytes = files_.back();
        const std::string slot = rec::EncodeHeader(header);
        bytes.replace((header.sequence % 2) * rec::HeaderSlotSize, slot.size(), slot);
        if (c.damaged) {
            EXPECT_THROW(ReadAs(bytes), rec::UnusableCopy);
        } else {
            EXPECT_TRUE(ReadAs(bytes).partial);
        }
    }
}

// A records base carries its checksum: a flipped bit in it makes the copy damaged instead of
// a silently changed list.
TEST_F(DamagedCopyTest, BitFlipInARecordsBaseIsDamaged)
{
    ASSERT_EQ(headers_.back().baseKind, rec::BaseKind::Records);
    const fs::path base = rec::BaseFileOf(copy_->File(), 1);
    std::string bytes = ReadBytes(base);
    bytes[bytes.size() - 3] = static_cast<char>(bytes[bytes.size() - 3] ^ 1);
    WriteBytes(base, bytes);
    EXPECT_THROW(ReadAs(files_.back()), rec::UnusableCopy);
}

// A copy written by the previous version, whose header ends without the flags byte and whose
// records base carries no checksum, still reads.
TEST_F(DamagedCopyTest, CopyOfThePreviousVersionStillReads)
{
    rec::CopyHeader header = headers_.back();
    header.sequence += 1;
    const std::string slot = rec::EncodeHeader(header);
    // The previous layout: the same body but its last byte, the flags.
    const std::size_t start = rec::HeaderMagic.size() + 4;
    const std::string body = slot.substr(start, slot.size() - start - 4 - 1);
    const auto putU32 = [](std::string& out, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            out += static_cast<char>((value >> (8 * i)) & 0xFF);
        }
    };
    std::string previous(rec::HeaderMagic);
    putU32(previous, static_cast<std::uint32_t>(body.size()));
    previous += body;
    putU32(previous, rec::Crc32(previous));
    std::string bytes = files_.back();
    const std::size_t at = (header.sequence % 2) * rec::HeaderSlotSize;
    bytes.replace(at, rec::HeaderSlotSize,
                  previous + std::string(rec::HeaderSlotSize - previous.size(), '\0'));
    ASSERT_TRUE(rec::DecodeHeader(std::string_view(bytes).substr(at, rec::HeaderSlotSize)));
    EXPECT_FALSE(
        rec::DecodeHeader(std::string_view(bytes).substr(at, rec::HeaderSlotSize))->recordsChecked);
    const RecoveredWork work = ReadAs(bytes);
    ExpectSameTable(tables_.back(), work.table);
    EXPECT_FALSE(work.partial);
    EXPECT_FALSE(work.origin.search);
}

// A copy whose read would take more memory than there is room for is too large, told before
// anything is read; with the room, the same copy reads.
TEST_F(DamagedCopyTest, CopyLargerThanTheMemoryRoomIsTooLargeBeforeItIsRead)
{
    // The headroom every step keeps, and hardly a byte more.
    catalogue::MeasureMemoryRoomAsForTests(catalogue::MemoryHeadroom + 64);
    EXPECT_THROW(ReadAs(files_.back()), rec::CopyTooLarge);
    catalogue::MeasureMemoryRoomAsForTests(UINT64_MAX);
    ExpectSameTable(tables_.back(), ReadAs(files_.back()).table);
}

TEST_F(DamagedCopyTest, CopyOfARunningProgramIsNeitherListedNorTakenByAnother)
{
    const fs::path file = copy_->File();
    const auto countInChild = [&] {
        testsupport::ChildProcess child([&] {
            const auto found = rec::ListRecoveryCopies(Path("data/copies"));
            const bool claimed = rec::ClaimedCopy::Claim(file).has_value();
            return std::to_string(found.size()) + (claimed ? " claimed" : " not claimed");
        });
        return child.Wait();
    };
    EXPECT_EQ(countInChild(), "0 not claimed");
    copy_.reset(); // the program ends without removing its copy, as a crash would
    EXPECT_EQ(countInChild(), "1 claimed");
    std::optional<rec::ClaimedCopy> claimed = rec::ClaimedCopy::Claim(file);
    ASSERT_TRUE(claimed);
    ExpectSameTable(tables_.back(), claimed->Read().table);
    claimed->Remove();
    EXPECT_TRUE(rec::ListRecoveryCopies(Path("data/copies")).empty());
}

TEST_F(DamagedCopyTest, ListingGivesTheNewestFirst)
{
    std::optional<RecoveryCopy> newer;
    newer.emplace(Path("data/copies"));
    StartCopy(*newer, ThreeRows());
    const fs::path older = copy_->File();
    const fs::path newest = newer->File();
    copy_.reset();
    newer.reset();
    const auto found = rec::ListRecoveryCopies(Path("data/copies"));
    ASSERT_EQ(found.size(), 2U);
    EXPECT_EQ(found[0].file, newest);
    EXPECT_EQ(found[1].file, older);
}

} // namespace
