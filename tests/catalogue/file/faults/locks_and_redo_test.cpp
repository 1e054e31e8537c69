// Every kind of lock another program takes on the file, the file's attributes as they are at the
// rename, and in-place rewrites that a kill cuts short and the next Load finishes. The other
// programs are forked children; a save is caught waiting by what it holds open, never by a sleep.

#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>

#include "catalogue/file/redo_copy.h"
#include "catalogue/file/safe_file_write.h"
#include "fault_support.h"
#include "full_disk.h"
#include "other_programs_lock.h"

namespace {

using namespace faults;

struct stat StatOf(const fs::path& path)
{
    struct stat st
    {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st;
}

class SaveLocks : public ScratchFolder
{
protected:
    const Stock former_ = MakeStock(300, 1);
    const Stock newer_ = MakeStock(200, 2);
};

// Held for longer than a save waits: "File is in use", the file as it was, nothing left beside
// it; whether the save would have renamed or rewritten in place (a second hard link).
TEST_F(SaveLocks, AnotherProgramsPosixOfdLockOrLeaseEndsTheSaveWithTheFileUnchanged)
{
    for (const LockKind kind : {LockKind::Posix, LockKind::Ofd, LockKind::Lease}) {
        for (const bool hardLinked : {false, true}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(kind)) + (hardLinked ? " linked" : ""));
            const fs::path file = dir_ / "stock.dat";
            fs::remove_all(dir_ / "stock.dat");
            fs::remove_all(dir_ / "link.dat");
            WriteBytes(file, former_.bytes);
            if (hardLinked) {
                fs::create_hard_link(file, dir_ / "link.dat");
            }
            const OtherProgramsLock other(file, kind);
            EXPECT_EQ(SaveReport(file, newer_.table), "File is in use by another program");
            EXPECT_EQ(ReadBytes(file), former_.bytes);
            EXPECT_EQ(Entries().size(), hardLinked ? 2U : 1U);
        }
    }
}

// Given up within the wait, the lock lets the save through.
TEST_F(SaveLocks, ALockOrLeaseGivenUpWithinTheWaitLetsTheSaveThrough)
{
    for (const LockKind kind : {LockKind::Posix, LockKind::Ofd, LockKind::YieldingLease}) {
        SCOPED_TRACE(static_cast<int>(kind));
        const fs::path file = dir_ / "stock.dat";
        WriteBytes(file, former_.bytes);
        OtherProgramsLock other(file, kind);
        testsupport::ChildProcess save([&] { return SaveReport(file, newer_.table); });
        if (kind != LockKind::YieldingLease) { // its holder gives it up when its break starts
            WaitUntilOpenIn(save.Pid(), StatOf(file));
            other.Release();
        }
        EXPECT_EQ(save.Wait(), "saved");
        EXPECT_EQ(ReadBytes(file), newer_.bytes);
        EXPECT_EQ(Entries(), std::vector<std::string>{"stock.dat"});
    }
}

// A chmod made while the save waits for the file's lock is what the new file gets.
TEST_F(SaveLocks, AModeChangedDuringTheSaveIsKept)
{
    const fs::path file = dir_ / "stock.dat";
    WriteBytes(file, former_.bytes);
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    OtherProgramsLock other(file, LockKind::Ofd);
    testsupport::ChildProcess save([&] { return SaveReport(file, newer_.table); });
    WaitUntilOpenIn(save.Pid(), StatOf(file));
    ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
    other.Release();
    EXPECT_EQ(save.Wait(), "saved");
    EXPECT_EQ(ReadBytes(file), newer_.bytes);
    EXPECT_EQ(StatOf(file).st_mode & 07777, 0600U);
}

int InodeFlags(const fs::path& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    int flags = 0;
    const bool read = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    ::close(fd);
    return read ? flags : -1;
}

bool SetInodeFlags(const fs::path& path, int flags)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    const bool set = fd >= 0 && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return set;
}

// nodump, noatime and sync come over to the new file that a rename puts in the old one's place.
TEST_F(SaveLocks, HarmlessInodeFlagsAreKeptOverTheRename)
{
    const fs::path file = dir_ / "stock.dat";
    WriteBytes(file, former_.bytes);
    if (IsRoot()) {
        ASSERT_EQ(::chown(file.c_str(), NobodyId, NobodyId), 0); // the saver's own file
    }
    const int wanted = FS_NODUMP_FL | FS_NOATIME_FL | FS_SYNC_FL;
    if (InodeFlags(file) < 0 || !SetInodeFlags(file, InodeFlags(file) | wanted)) {
        GTEST_SKIP() << "this file system keeps no inode flags";
    }
    const ino_t formerInode = StatOf(file).st_ino;
    EXPECT_EQ(InChild([&] { return SaveReport(file, newer_.table); }), "saved");
    EXPECT_NE(StatOf(file).st_ino, formerInode) << "not the rename path";
    EXPECT_EQ(ReadBytes(file), newer_.bytes);
    EXPECT_EQ(InodeFlags(file) & wanted, wanted);
}

// In an append-only folder nothing can be removed again, so nothing is made there: the file is
// rewritten in place, its redo copy kept in the redo folder and removed after.
TEST_F(SaveLocks, AnAppendOnlyFolderGetsTheRewriteAndNothingMadeInIt)
{
    if (!IsRoot()) {
        GTEST_SKIP() << "only root can make a folder append-only";
    }
    const fs::path folder = dir_ / "ledger";
    const fs::path redo = dir_ / "data";
    fs::create_directory(folder);
    WriteBytes(folder / "stock.dat", former_.bytes);
    const int flags = InodeFlags(folder);
    if (flags < 0 || !SetInodeFlags(folder, flags | FS_APPEND_FL)) {
        GTEST_SKIP() << "this file system has no append-only folders";
    }
    catalogue::SetRedoFolder(redo);
    const std::string report = SaveReport(folder / "stock.dat", newer_.table);
    catalogue::SetRedoFolder({});
    SetInodeFlags(folder, flags);
    EXPECT_EQ(report, "saved");
    EXPECT_EQ(ReadBytes(folder / "stock.dat"), newer_.bytes);
    EXPECT_EQ(testsupport::Entries(folder), std::vector<std::string>{"stock.dat"});
    EXPECT_TRUE(testsupport::Entries(redo).empty());
}

// A hard-linked file is rewritten in place; a kill in the middle of that leaves a mix on disk,
// which the next Load finishes from the redo copy before it reads, telling the caller so. Where
// the file may not be written, the Load reads the redo copy's content and changes nothing.
TEST_F(SaveLocks, ARewriteKilledHalfWayIsFinishedByTheNextLoad)
{
    const Stock a = MakeStock(120000, 3); // 12.5 MB: several chunks
    const Stock b = MakeStock(120000, 4);
    for (const bool writable : {true, false}) {
        SCOPED_TRACE(writable ? "writable" : "read-only");
        const fs::path file = dir_ / "stock.dat";
        fs::remove_all(file);
        fs::remove_all(dir_ / "link.dat");
        WriteBytes(file, a.bytes);
        ASSERT_EQ(::chown(file.c_str(), NobodyId, NobodyId), 0);
        fs::create_hard_link(file, dir_ / "link.dat");
        const struct stat st = StatOf(file);
        int held[2];
        ASSERT_EQ(::pipe(held), 0);
        testsupport::ChildProcess save(
            AsUser(IsRoot() ? std::optional<User>(Nobody) : std::nullopt, [&] {
                HoldWritesInto(st.st_dev, st.st_ino, 1 << 22, held[1]);
                return SaveReport(file, b.table);
            }));
        char byte = 0;
        ASSERT_EQ(::read(held[0], &byte, 1), 1) << "the rewrite was never held";
        ::kill(save.Pid(), SIGKILL);
        save.Wait();
        ::close(held[0]);
        ::close(held[1]);
        const std::string mix = ReadBytes(file);
        ASSERT_NE(mix, a.bytes);
        ASSERT_NE(mix, b.bytes);
        if (!writable) {
            ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
        }
        const std::string report = InChild([&] {
            const catalogue::TableRead read = catalogue::ReadDataFile(file);
            catalogue::Table table;
            catalogue::TableRead copy = read;
            catalogue::ApplyRead(copy, table);
            return std::string(read.finishedInterruptedSave ? "finished " : "read ") +
                   std::to_string(table.RowCount() - 1) + " " +
                   (table.StoredDataRecords() &&
                            std::string_view(table.StoredDataRecords()->data(),
                                             table.StoredDataRecords()->size()) == b.bytes
                        ? "new"
                        : "other");
        });
        EXPECT_EQ(report, writable ? "finished 120000 new" : "read 120000 new");
        EXPECT_EQ(ReadBytes(file) == b.bytes, writable);
        EXPECT_EQ(ReadBytes(dir_ / "link.dat") == b.bytes, writable);
        EXPECT_EQ(Entries().size(), writable ? 2U : 3U) << "the redo copy stays only unfinished";
        ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    }
}

// A redo copy made as a save makes it (its content whole, owner-only) at `path`.
void PlaceRedoCopy(const fs::path& path, const std::string& bytes)
{
    WriteBytes(path, bytes);
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
}

// The stat of the file `file` names, as if it were another file: a redo copy made under it is
// one left for a file the name no longer names.
struct stat FormerFileOf(const fs::path& file, ino_t shift)
{
    struct stat st = StatOf(file);
    st.st_ino += shift;
    return st;
}

// A Search over a file whose rewrite was cut short reads the content the rewrite was writing and
// leaves every file as it was; nor does it, or a Load, make the redo folder when it is missing.
TEST_F(SaveLocks, SearchReadsAnUnfinishedRewritesContentAndMakesNothing)
{
    const fs::path file = dir_ / "stock.dat";
    WriteBytes(file, former_.bytes);
    PlaceRedoCopy(catalogue::detail::BesideRedoPath(file, StatOf(file)), newer_.bytes);
    catalogue::SetRedoFolder(dir_ / "data" / "redo");
    const Snapshot before = TakeSnapshot(dir_);
    catalogue::Table found;
    catalogue::Search(file, catalogue::Criteria{}, found);
    EXPECT_EQ(found.RowCount() - 1, 200);
    EXPECT_EQ(found.RowAt(1), newer_.table.RowAt(1));
    EXPECT_EQ(TakeSnapshot(dir_), before) << "a search writes nothing";
    fs::remove(catalogue::detail::BesideRedoPath(file, StatOf(file)));
    catalogue::Table loaded;
    catalogue::Load(file, loaded);
    catalogue::SetRedoFolder({});
    EXPECT_FALSE(fs::exists(dir_ / "data")) << "a read makes no folder";
    EXPECT_EQ(loaded.RowCount() - 1, 300);
}

// The redo copies left for a file the name no longer names are removed when a Load or a save of
// the name passes by, unless their save still holds them; those of other names stay, and a
// Search removes nothing.
TEST_F(SaveLocks, StaleRedoCopiesAreRemovedByALoadOrASave)
{
    const struct
    {
        const char* name;
        std::function<void(const fs::path&)> passBy;
        bool removes;
    } cases[] = {
        {"load",
         [](const fs::path& file) {
             catalogue::Table t;
             catalogue::Load(file, t);
         },
         true},
        {"save", [this](const fs::path& file) { catalogue::Save(file, newer_.table); }, true},
        {"search",
         [](const fs::path& file) {
             catalogue::Table t;
             catalogue::Search(file, catalogue::Criteria{}, t);
         },
         false},
    };
    const fs::path redo = dir_ / "redo";
    fs::create_directory(redo);
    catalogue::SetRedoFolder(redo);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir_ / "stock.dat";
        WriteBytes(file, former_.bytes);
        const fs::path resolved = fs::canonical(file);
        const fs::path stale[] = {
            catalogue::detail::BesideRedoPath(file, FormerFileOf(file, 1000)),
            catalogue::detail::FolderRedoPath(redo, resolved, FormerFileOf(file, 1001)),
        };
        const fs::path kept[] = {
            catalogue::detail::FolderRedoPath(redo, resolved, FormerFileOf(file, 1002)),
            catalogue::detail::FolderRedoPath(redo, dir_ / "other.dat", FormerFileOf(file, 1)),
        };
        for (const fs::path& path : stale) {
            PlaceRedoCopy(path, newer_.bytes);
        }
        for (const fs::path& path : kept) {
            PlaceRedoCopy(path, newer_.bytes);
        }
        // Held as a running save holds its redo copy.
        const int held = ::open(kept[0].c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_EQ(::flock(held, LOCK_EX), 0);
        c.passBy(file);
        ::close(held);
        for (const fs::path& path : stale) {
            EXPECT_EQ(fs::exists(path), !c.removes) << path.filename();
        }
        for (const fs::path& path : kept) {
            EXPECT_TRUE(fs::exists(path)) << path.filename();
            fs::remove(path);
        }
        for (const fs::path& path : stale) {
            fs::remove(path);
        }
    }
    catalogue::SetRedoFolder({});
}

} // namespace
