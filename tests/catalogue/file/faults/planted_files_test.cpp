// Files another user puts where this program keeps what it reads back: a redo copy beside a
// data file in a shared folder, a recovery copy or a base in the recovery folder. None is read,
// none is renamed over a data file, none of another's is deleted; a FIFO named like a copy is
// never waited on. Each user runs as a real unprivileged id in a forked child; the test process
// itself is root, who plants the files.

#include <algorithm>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>

#include "catalogue/file/redo_copy.h"
#include "catalogue/recovery/copy_folder.h"
#include "catalogue/recovery/recovered_copy.h"
#include "catalogue/recovery/recovery_copy.h"
#include "fault_support.h"

namespace {

using namespace faults;
using catalogue::recovery::ClaimedCopy;

class PlantedFiles : public ScratchFolder
{
protected:
    void SetUp() override
    {
        ScratchFolder::SetUp();
        if (!IsRoot()) {
            GTEST_SKIP() << "only root can plant files as several users";
        }
        fs::permissions(dir_, static_cast<fs::perms>(0755), fs::perm_options::replace);
    }

    static void Own(const fs::path& path, uid_t uid, mode_t mode)
    {
        ASSERT_EQ(::lchown(path.c_str(), uid, uid), 0) << path;
        ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
    }

    const Stock former_ = MakeStock(40, 1);
    const Stock planted_ = MakeStock(5, 2);
};

struct stat StatOf(const fs::path& path)
{
    struct stat st
    {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st;
}

// What a Load of `file` as `user` shows: "former", "planted" or "other", and whether it
// finished an interrupted save.
std::string LoadAs(const User& user, const fs::path& file, const Stock& former,
                   const Stock& planted)
{
    return testsupport::ReportFromChild(AsUser(user, [&] {
        const catalogue::TableRead read = catalogue::ReadDataFile(file);
        catalogue::Table table;
        catalogue::TableRead applied = read;
        catalogue::ApplyRead(applied, table);
        const auto records = table.StoredDataRecords();
        const std::string bytes =
            records ? std::string(records->data(), records->size()) : std::string();
        return std::string(bytes == former.bytes    ? "former"
                           : bytes == planted.bytes ? "planted"
                                                    : "other") +
               (read.finishedInterruptedSave ? " finished" : "");
    }));
}

// A redo copy beside a data file in a sticky folder anyone may write is used only when it is
// the data file's owner's (or the reader's own), a regular file of one link that no one else
// may write; read bits are narrowed. Its name is computed from the data file's device and
// inode, which anyone can read, so another user can plant one.
TEST_F(PlantedFiles, ARedoCopyBesideTheFileIsUsedOnlyWhenItIsTheOwnersPrivateFile)
{
    const fs::path shared = dir_ / "shared";
    fs::create_directory(shared);
    Own(shared, 0, 01777);
    fs::create_directory(dir_ / "elsewhere");
    const fs::path file = shared / "stock.dat";
    struct Case
    {
        const char* name;
        uid_t owner;
        mode_t mode;
        bool secondLink;
        bool used;
    };
    for (const Case c : {
             Case{"another user's copy", UserB.uid, 0600, false, false},
             Case{"another user's copy that anyone may read", UserB.uid, 0644, false, false},
             Case{"the owner's copy that others may write", UserA.uid, 0666, false, false},
             Case{"the owner's copy that its group may write", UserA.uid, 0620, false, false},
             Case{"the owner's copy with a second link", UserA.uid, 0600, true, false},
             Case{"the owner's private copy", UserA.uid, 0600, false, true},
             Case{"the owner's copy that others may read", UserA.uid, 0644, false, true},
         }) {
        SCOPED_TRACE(c.name);
        fs::remove(file);
        fs::remove(dir_ / "elsewhere" / "link");
        WriteBytes(file, former_.bytes);
        Own(file, UserA.uid, 0644);
        const fs::path redo = catalogue::detail::BesideRedoPath(file, StatOf(file));
        WriteBytes(redo, planted_.bytes);
        Own(redo, c.owner, c.mode);
        if (c.secondLink) {
            fs::create_hard_link(redo, dir_ / "elsewhere" / "link");
        }

        // A third user, who may not write the file, reads what the copy says only when it is
        // the owner's and the owner let others read it.
        EXPECT_EQ(LoadAs(Nobody, file, former_, planted_),
                  c.used && (c.mode & S_IROTH) != 0 ? "planted" : "former");
        EXPECT_EQ(LoadAs(UserA, file, former_, planted_), c.used ? "planted finished" : "former");
        EXPECT_TRUE(ReadBytes(file) == (c.used ? planted_.bytes : former_.bytes));
        EXPECT_EQ(fs::exists(redo), !c.used) << "another's copy is not deleted";
        fs::remove(redo);
    }
}

// A stale redo copy (one for a file the name no longer names) is removed by the owner's Load
// only when it is the owner's own, also in a folder (not sticky) that lets anyone delete.
TEST_F(PlantedFiles, AStaleRedoCopyIsRemovedOnlyWhenItIsOurs)
{
    const fs::path shared = dir_ / "shared";
    fs::create_directory(shared);
    Own(shared, 0, 0777);
    const fs::path file = shared / "stock.dat";
    WriteBytes(file, former_.bytes);
    Own(file, UserA.uid, 0644);
    struct stat former = StatOf(file);
    former.st_ino += 1000;
    const fs::path stale = catalogue::detail::BesideRedoPath(file, former);
    for (const uid_t owner : {UserB.uid, UserA.uid}) {
        SCOPED_TRACE(owner == UserA.uid ? "the user's own" : "another user's");
        WriteBytes(stale, planted_.bytes);
        Own(stale, owner, 0600);
        EXPECT_EQ(LoadAs(UserA, file, former_, planted_), "former");
        EXPECT_EQ(fs::exists(stale), owner != UserA.uid);
    }
}

// A genuine copy of UserA's in `folder`, of `stock`'s rows; returns its journal file.
fs::path WriteCopyAs(const User& user, const fs::path& folder, const Stock& stock)
{
    const std::string report = testsupport::ReportFromChild(AsUser(user, [&] {
        catalogue::recovery::RecoveryCopy copy(folder);
        catalogue::recovery::CopyOrigin origin;
        origin.hasName = true;
        origin.name = "stock.dat";
        copy.WriteBaseFromTable(copy.BeginBase(), stock.table, origin);
        copy.Flush();
        // Left as a killed program leaves it.
        return copy.File().string();
    }));
    EXPECT_TRUE(fs::exists(report)) << report;
    return report;
}

// The copies and bases another user plants in the recovery folder, and a FIFO named like a
// copy, are passed over by the listing and by a claim, never opened for a wait, never read and
// never deleted; the user's own copy is found as before.
TEST_F(PlantedFiles, TheListingFindsOnlyTheUsersOwnCopies)
{
    const fs::path folder = dir_ / "kloverin" / "recovery";
    fs::create_directories(folder);
    Own(folder.parent_path(), UserA.uid, 0700);
    Own(folder, UserA.uid, 0700);
    const fs::path own = WriteCopyAs(UserA, folder, former_);
    const fs::path genuineBase = catalogue::recovery::BaseFileOf(own, 1);
    ASSERT_TRUE(fs::exists(genuineBase));
    struct Case
    {
        const char* name;
        uid_t owner;
        mode_t mode;
        bool secondLink;
    };
    std::vector<fs::path> planted;
    int n = 0;
    for (const Case c : {
             Case{"another user's copy", UserB.uid, 0600, false},
             Case{"the user's copy that others may write", UserA.uid, 0606, false},
             Case{"the user's copy with a second link", UserA.uid, 0600, true},
         }) {
        SCOPED_TRACE(c.name);
        const fs::path copy = folder / ("1-2-3-" + std::to_string(n++) + ".recovery");
        fs::copy_file(own, copy);
        fs::copy_file(genuineBase, catalogue::recovery::BaseFileOf(copy, 1));
        Own(copy, c.owner, c.mode);
        Own(catalogue::recovery::BaseFileOf(copy, 1), c.owner, c.mode);
        if (c.secondLink) {
            fs::create_hard_link(copy, dir_ / ("link" + std::to_string(n)));
        }
        planted.push_back(copy);
    }
    const fs::path fifo = folder / "4-5-6-0.recovery";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    Own(fifo, UserA.uid, 0600);
    planted.push_back(fifo);
    // The user's own journal whose base another user replaced.
    const fs::path swapped = folder / "7-8-9-0.recovery";
    fs::copy_file(own, swapped);
    Own(swapped, UserA.uid, 0600);
    const fs::path swappedBase = catalogue::recovery::BaseFileOf(swapped, 1);
    WriteBytes(swappedBase, planted_.bytes);
    Own(swappedBase, UserB.uid, 0600);

    const std::string report = testsupport::ReportFromChild(AsUser(UserA, [&] {
        // Only a deadline for a listing that hangs on the FIFO: the test fails, not hangs.
        ::alarm(60);
        std::vector<std::string> names;
        for (const catalogue::recovery::FoundCopy& copy :
             catalogue::recovery::ListRecoveryCopies(folder)) {
            names.push_back(copy.file.filename().string());
        }
        // Both hold the same header, so their order is no matter.
        std::sort(names.begin(), names.end());
        std::string found;
        for (const std::string& name : names) {
            found += name + ' ';
        }
        for (const fs::path& file : planted) {
            if (ClaimedCopy::Claim(file)) {
                found += "claimed " + file.filename().string() + ' ';
            }
        }
        std::optional<ClaimedCopy> claimed = ClaimedCopy::Claim(swapped);
        if (!claimed) {
            return found + "own copy not claimed";
        }
        try {
            claimed->Read();
            found += "read another's base";
        } catch (const catalogue::recovery::UnusableCopy&) {
            claimed->Remove();
            found += "unusable";
        }
        return found;
    }));
    EXPECT_EQ(report, own.filename().string() + " 7-8-9-0.recovery unusable")
        << "the user's copies are named by a time, before 7-8-9";
    for (const fs::path& file : planted) {
        EXPECT_TRUE(fs::exists(fs::symlink_status(file))) << file;
    }
    EXPECT_FALSE(fs::exists(swapped));
    EXPECT_TRUE(fs::exists(swappedBase)) << "another's base is not deleted";
    EXPECT_TRUE(fs::exists(own));
}

// The recovery folder and the program's folder above it are used only when they are the
// user's own, not links, and no one else may write in them; the user's own too wide is
// narrowed. Otherwise no copy is kept there and none found there is offered, the user's own
// genuine copy included (another who may write in the folder may have put it there).
TEST_F(PlantedFiles, CopiesAreKeptAndOfferedOnlyInAFolderPrivateToTheUser)
{
    const fs::path good = dir_ / "good" / "recovery";
    fs::create_directories(good);
    Own(good.parent_path(), UserA.uid, 0700);
    Own(good, UserA.uid, 0700);
    const fs::path genuine = WriteCopyAs(UserA, good, former_);
    fs::create_directory(dir_ / "elsewhere");
    Own(dir_ / "elsewhere", UserA.uid, 0700);
    struct Case
    {
        const char* name;
        uid_t programOwner;
        mode_t programMode;
        uid_t copyOwner;
        mode_t copyMode;
        const char* link; // "program", "copies", "above" or ""
        bool used;
    };
    for (const Case c : {
             Case{"both private", UserA.uid, 0700, UserA.uid, 0700, "", true},
             Case{"the user's own copy folder that others may write", UserA.uid, 0700, UserA.uid,
                  0777, "", true},
             Case{"the user's own program folder that others may write", UserA.uid, 01777,
                  UserA.uid, 0700, "", true},
             Case{"a link above the program folder", UserA.uid, 0700, UserA.uid, 0700, "above",
                  true},
             Case{"another user's copy folder", UserA.uid, 0700, UserB.uid, 0777, "", false},
             Case{"another user's private copy folder", UserA.uid, 0755, UserB.uid, 0755, "",
                  false},
             Case{"another user's program folder", UserB.uid, 0777, UserA.uid, 0700, "", false},
             Case{"a copy folder that is a link", UserA.uid, 0700, UserA.uid, 0700, "copies",
                  false},
             Case{"a program folder that is a link", UserA.uid, 0700, UserA.uid, 0700, "program",
                  false},
         }) {
        SCOPED_TRACE(c.name);
        const fs::path top = dir_ / "share";
        fs::remove_all(top);
        fs::remove_all(dir_ / "real");
        fs::create_directories(dir_ / "real" / "kloverin" / "recovery");
        fs::path program = dir_ / "real" / "kloverin";
        fs::path copies = program / "recovery";
        // The names the program is given.
        fs::path named = top / "kloverin" / "recovery";
        const std::string link = c.link;
        if (link == "above") {
            fs::create_directory_symlink(dir_ / "real", top);
        } else if (link == "program") {
            fs::create_directory(top);
            fs::create_directory_symlink(program, top / "kloverin");
        } else if (link == "copies") {
            fs::create_directories(top / "kloverin");
            program = top / "kloverin";
            fs::create_directory_symlink(copies, named);
        } else {
            fs::rename(dir_ / "real", top);
            program = top / "kloverin";
            copies = named;
        }
        Own(program, c.programOwner, c.programMode);
        Own(copies, c.copyOwner, c.copyMode);
        const fs::path placed = copies / genuine.filename();
        fs::copy_file(genuine, placed);
        fs::copy_file(catalogue::recovery::BaseFileOf(genuine, 1),
                      catalogue::recovery::BaseFileOf(placed, 1));
        Own(placed, UserA.uid, 0600);
        Own(catalogue::recovery::BaseFileOf(placed, 1), UserA.uid, 0600);

        const std::string report = testsupport::ReportFromChild(AsUser(UserA, [&] {
            std::string said =
                "offered " + std::to_string(catalogue::recovery::ListRecoveryCopies(named).size());
            try {
                catalogue::recovery::RecoveryCopy copy(named);
                said += ", kept";
            } catch (const catalogue::recovery::SharedCopyFolder& e) {
                said += ", refused " + e.Folder().string();
            }
            return said;
        }));
        EXPECT_EQ(report, c.used ? "offered 1, kept" : "offered 0, refused " + named.string());
        if (c.used) {
            EXPECT_EQ(StatOf(copies).st_mode & 022, 0U) << "narrowed";
            EXPECT_EQ(StatOf(program).st_mode & 022, 0U) << "narrowed";
        }
        EXPECT_TRUE(fs::exists(placed)) << "nothing is deleted";
        fs::remove_all(top);
    }
}

} // namespace
