/*
 * Checks when a file counts as the one seen before, by comparing an identity remembered earlier
 * with one read later. Real files are rewritten, replaced or removed between two readings, while
 * identities filled in by hand give exact times that a real clock could not be relied on to
 * produce. The last test looks at the content hash alone.
 */
#include <functional>
#include <string>

#include <cstdio>

#include <gtest/gtest.h>

#include "catalogue/recovery/file_identity.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
namespace rec = catalogue::recovery;
using testsupport::WriteBytes;

class FileIdentityTest : public testsupport::ScratchFolder
{};

struct WriterCase
{
    const char* name;
    // Runs between the two readings of the identity; `same` tells whether they must still match.
    std::function<void(const fs::path&)> write;
    bool same;
};

TEST_F(FileIdentityTest, TellsAFileChangedByAnotherWriterFromOneLeftAlone)
{
    const std::string content(std::size_t{300} * 1024, 'a');
    const WriterCase cases[] = {
        {"unchanged", [](const fs::path&) {}, true},
        {"read by another", [](const fs::path& f) { testsupport::ReadBytes(f); }, true},
        {"grown", [&](const fs::path& f) { WriteBytes(f, content + "b"); }, false},
        {"same size at once, in place",
         [&](const fs::path& f) { WriteBytes(f, std::string(content.size(), 'b')); }, false},
        {"same bytes by rename",
         [&](const fs::path& f) {
             // The suffix is added to a temporary copy of the path, so `f` still names the
             // original. Equal size and bytes are not enough here: a file renamed into place
             // counts as changed.
             WriteBytes(fs::path(f) += ".new", content);
             fs::rename(fs::path(f) += ".new", f);
         },
         false},
        {"gone", [](const fs::path& f) { fs::remove(f); }, false},
    };
    for (const WriterCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = Path("stock.dat");
        // Written anew for each case, since the one before may have changed or removed the file.
        WriteBytes(file, content);
        const rec::Identity remembered = rec::ReadIdentity(file);
        ASSERT_TRUE(remembered.exists);
        c.write(file);
        EXPECT_EQ(rec::SameFile(remembered, rec::ReadIdentity(file)), c.same);
    }
    EXPECT_FALSE(rec::ReadIdentity(Path("none.dat")).exists);
}

// Identities as a file system with coarse time stamps gives them: a rewrite within one step of
// its clock leaves size and times as they were.
struct TimesCase
{
    const char* name;
    std::int64_t readAfterWriteNs;
    std::uint64_t hashNow;
    bool same;
};

TEST_F(FileIdentityTest, ContentDecidesOnlyWhenTheTimesAreTooCloseToTell)
{
    const TimesCase cases[] = {
        {"read soon after the write, content the same", 500'000'000, 7, true},
        {"read soon after the write, content rewritten", 500'000'000, 8, false},
        {"read long after the write, times tell", 3'000'000'000, 8, true},
    };
    for (const TimesCase& c : cases) {
        SCOPED_TRACE(c.name);
        rec::Identity remembered;
        remembered.exists = true;
        remembered.size = 100;
        remembered.modified = {1000, 0};
        remembered.changed = {1000, 0};
        // Splits the delay into seconds and nanoseconds: 3'000'000'000 gives {1003, 0}, and
        // 500'000'000 gives {1000, 500'000'000}.
        remembered.readAt = {1000 + c.readAfterWriteNs / 1'000'000'000,
                             c.readAfterWriteNs % 1'000'000'000};
        remembered.hasContentHash = true;
        remembered.contentHash = 7;
        // Size and both times stay equal, so only the hash can tell the two apart. In the last
        // case it differs, 8 against 7, and must be ignored because the read came three seconds
        // after the write.
        rec::Identity now = remembered;
        now.readAt = {5000, 0};
        now.contentHash = c.hashNow;
        EXPECT_EQ(rec::SameFile(remembered, now), c.same);
    }
}

TEST_F(FileIdentityTest, ContentCheckSeesAChangeInTheMiddleOfASmallFileAndTheEndsOfALargeOne)
{
    const std::string small(std::size_t{100} * 1024, 'a');
    const std::string large(std::size_t{1024} * 1024, 'a');
    WriteBytes(Path("small"), small);
    WriteBytes(Path("large"), large);
    const std::uint64_t smallHash = rec::ReadIdentity(Path("small")).contentHash;
    const std::uint64_t largeHash = rec::ReadIdentity(Path("large")).contentHash;
    std::string changed = small;
    // The size stays the same, so the hash has to cover byte 51200, the middle of the file.
    changed[small.size() / 2] = 'b';
    WriteBytes(Path("small"), changed);
    EXPECT_NE(rec::ReadIdentity(Path("small")).contentHash, smallHash);
    changed = large;
    // Ten bytes before the end of 1048576, at 1048566.
    changed[large.size() - 10] = 'b';
    WriteBytes(Path("large"), changed);
    EXPECT_NE(rec::ReadIdentity(Path("large")).contentHash, largeHash);
}

} // namespace
