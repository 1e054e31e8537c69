// A save that fails must leave the former data file byte for byte as it was and no file of
// its own behind. The permission cases run in a child process as an unprivileged user, so
// that they bind when the suite runs as root too.

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>

#include "fault_support.h"
#include "full_disk.h"

namespace {

using namespace faults;

const Stock& Former()
{
    static const Stock stock = MakeStock(50, 1); // 5,200 bytes
    return stock;
}

const Stock& Newer()
{
    static const Stock stock = MakeStock(20, 2);
    return stock;
}

const Stock& Bigger()
{
    static const Stock stock = MakeStock(200, 3); // 20,800 bytes
    return stock;
}

// Names the contents the tests know, so that a failure shows which one a file holds.
std::string Label(const std::string& bytes)
{
    if (bytes == Former().bytes) {
        return "former content";
    }
    if (bytes == Newer().bytes) {
        return "newer content";
    }
    if (bytes == Bigger().bytes) {
        return "bigger content";
    }
    return bytes.size() <= 16 ? bytes : std::to_string(bytes.size()) + " other bytes";
}

Snapshot Labelled(Snapshot snapshot)
{
    for (auto& [name, bytes] : snapshot) {
        bytes = Label(bytes);
    }
    return snapshot;
}

struct SaveFault
{
    const char* name;
    // Runs in the child, as the user who saves, before the save.
    std::function<void(const fs::path& dir)> prepare;
    const char* target;
    const Stock& (*saved)(); // the table the save writes
    const char* report;      // "saved" or the error's message
    // What the folder holds afterwards, every file with its bytes.
    std::function<Snapshot()> after;
};

void ChangeMode(const fs::path& path, fs::perms mode)
{
    fs::permissions(path, mode, fs::perm_options::replace);
}

constexpr auto ReadOnlyFile =
    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
constexpr auto ReadOnlyFolder = fs::perms::owner_read | fs::perms::owner_exec;

// The in-place rewrite on a full disk that cannot reserve space.
void FormerFileOnAFullDiskInAFolderThatTakesNoNewFile(const fs::path& dir)
{
    WriteBytes(dir / "t.dat", Former().bytes);
    ChangeMode(dir, ReadOnlyFolder);
    FillTheDisk();
}

const SaveFault saveFaults[] = {
    {"ReadOnlyTarget",
     [](const fs::path& dir) {
         WriteBytes(dir / "t.dat", Former().bytes);
         ChangeMode(dir / "t.dat", ReadOnlyFile);
     },
     "t.dat", Newer, "File access denied",
     [] {
         return Snapshot{{"t.dat", Former().bytes}};
     }},
    {"ReadOnlyTargetInReadOnlyFolder",
     [](const fs::path& dir) {
         WriteBytes(dir / "t.dat", Former().bytes);
         ChangeMode(dir / "t.dat", ReadOnlyFile);
         ChangeMode(dir, ReadOnlyFolder);
     },
     "t.dat", Newer, "File access denied",
     [] {
         return Snapshot{{"t.dat", Former().bytes}};
     }},
    // The folder takes no new file, so the target is rewritten in place.
    {"FolderWithoutWritePermissionRewritesInPlace",
     [](const fs::path& dir) {
         WriteBytes(dir / "t.dat", Former().bytes);
         ChangeMode(dir, ReadOnlyFolder);
     },
     "t.dat", Newer, "saved",
     [] {
         return Snapshot{{"t.dat", Newer().bytes}};
     }},
    {"NewFileInFolderWithoutWritePermission",
     [](const fs::path& dir) {
         WriteBytes(dir / "t.dat", Former().bytes);
         ChangeMode(dir, ReadOnlyFolder);
     },
     "n.dat", Newer, "File access denied",
     [] {
         return Snapshot{{"t.dat", Former().bytes}};
     }},
    // An in-place rewrite that would grow the file past the size limit must fail before it
    // overwrites anything.
    {"InPlaceRewriteReachesTheFileSizeLimit",
     [](const fs::path& dir) {
         WriteBytes(dir / "t.dat", Former().bytes);
         ChangeMode(dir, ReadOnlyFolder);
         std::signal(SIGXFSZ, SIG_IGN);
         const rlimit limit{8192, 8192};
         ::setrlimit(RLIMIT_FSIZE, &limit);
     },
     "t.dat", Bigger, "Disk full",
     [] {
         return Snapshot{{"t.dat", Former().bytes}};
     }},
    {"FullDisk",
     [](const fs::path& dir) {
         WriteBytes(dir / "t.dat", Former().bytes);
         FillTheDisk();
     },
     "t.dat", Newer, "Disk full",
     [] {
         return Snapshot{{"t.dat", Former().bytes}};
     }},
    // Without fallocate the room is made by writing the part beyond the former end first.
    {"InPlaceRewriteOnAFullDiskThatCannotReserveSpace",
     FormerFileOnAFullDiskInAFolderThatTakesNoNewFile, "t.dat", Bigger, "Disk full",
     [] {
         return Snapshot{{"t.dat", Former().bytes}};
     }},
    // A smaller content needs no new room, so it is written even on a full disk.
    {"InPlaceRewriteOnAFullDiskShrinksTheFile", FormerFileOnAFullDiskInAFolderThatTakesNoNewFile,
     "t.dat", Newer, "saved",
     [] {
         return Snapshot{{"t.dat", Newer().bytes}};
     }},
    {"FolderWithoutSearchPermission",
     [](const fs::path& dir) {
         fs::create_directory(dir / "locked");
         WriteBytes(dir / "locked" / "t.dat", Former().bytes);
         ChangeMode(dir / "locked", fs::perms::owner_read | fs::perms::owner_write);
     },
     "locked/t.dat", Newer, "File access denied",
     [] {
         return Snapshot{{"locked", "<folder>"}, {"locked/t.dat", Former().bytes}};
     }},
    // The file was opened from a folder that has since been removed.
    {"FolderVanished",
     [](const fs::path& dir) {
         fs::create_directory(dir / "gone");
         WriteBytes(dir / "gone" / "t.dat", Former().bytes);
         fs::remove_all(dir / "gone");
     },
     "gone/t.dat", Newer, "Invalid filename", [] { return Snapshot{}; }},
    {"FolderReplacedByAFile",
     [](const fs::path& dir) {
         fs::create_directory(dir / "gone");
         fs::remove_all(dir / "gone");
         WriteBytes(dir / "gone", "not a folder");
     },
     "gone/t.dat", Newer, "Invalid filename",
     [] {
         return Snapshot{{"gone", "not a folder"}};
     }},
};

void PrintTo(const SaveFault& fault, std::ostream* out)
{
    *out << fault.name;
}

class SaveFaults : public ScratchFolder, public ::testing::WithParamInterface<SaveFault>
{};

TEST_P(SaveFaults, KeepTheFormerFileAndLeaveNothingBehind)
{
    const SaveFault& fault = GetParam();
    const Stock& saved = fault.saved();
    const std::string report = InChild([&] {
        fault.prepare(dir_);
        return SaveReport(dir_ / fault.target, saved.table);
    });
    EXPECT_EQ(report, fault.report);
    OpenUp();
    EXPECT_EQ(Labelled(TakeSnapshot(dir_)), Labelled(fault.after()));
}

INSTANTIATE_TEST_SUITE_P(Unprivileged, SaveFaults, ::testing::ValuesIn(saveFaults),
                         [](const auto& info) { return std::string(info.param.name); });

class SharedFolder : public ScratchFolder
{};

// A shop's shared folder (mode 1777) holding another user's file that everybody may write:
// the folder refuses the rename over that file, so it is rewritten in place and keeps its
// owner and mode.
TEST_F(SharedFolder, AnotherUsersWritableFileIsRewrittenInPlace)
{
    if (!IsRoot()) {
        GTEST_SKIP() << "only root can make the file of another user";
    }
    const fs::path shared = dir_ / "shared";
    fs::create_directory(shared);
    ChangeMode(shared, fs::perms::all | fs::perms::sticky_bit);
    WriteBytes(shared / "t.dat", Former().bytes);
    ChangeMode(shared / "t.dat", static_cast<fs::perms>(0666));

    EXPECT_EQ(InChild([&] { return SaveReport(shared / "t.dat", Bigger().table); }), "saved");
    EXPECT_EQ(Labelled(TakeSnapshot(dir_)),
              Labelled(Snapshot{{"shared", "<folder>"}, {"shared/t.dat", Bigger().bytes}}));
    struct stat st
    {};
    ASSERT_EQ(::stat((shared / "t.dat").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0U);
    EXPECT_EQ(st.st_mode & 07777, 0666U);
}

} // namespace
