// Other users and other programs in the same folders: a save neither exposes the list while it
// runs, nor takes the file from its owner, nor strips its ACL, extended attributes or links, nor
// loses another save that was reported done, nor follows a link another user planted, nor
// waits for ever on a lock. Every case runs its users as real unprivileged ids in forked
// children, in a scratch folder; the test process itself is root, the third party.

#include <chrono>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/xattr.h>

#include "fault_support.h"
#include "other_programs_lock.h"

namespace {

using namespace faults;

class OtherUsers : public ScratchFolder
{
protected:
    void SetUp() override
    {
        ScratchFolder::SetUp();
        if (!IsRoot()) {
            GTEST_SKIP() << "only root can act as several users";
        }
        // The users below work in folders of their own inside; they must get through this one.
        fs::permissions(dir_, static_cast<fs::perms>(0755), fs::perm_options::replace);
    }

    // A folder or file below dir_ with this owner, group and mode.
    fs::path Folder(const char* name, uid_t uid, gid_t gid, mode_t mode) const
    {
        fs::path path = dir_ / name;
        fs::create_directory(path);
        Own(path, uid, gid, mode);
        return path;
    }
    static void File(const fs::path& path, const std::string& bytes, uid_t uid, gid_t gid,
                     mode_t mode)
    {
        WriteBytes(path, bytes);
        Own(path, uid, gid, mode);
    }
    static void Own(const fs::path& path, uid_t uid, gid_t gid, mode_t mode)
    {
        ASSERT_EQ(::lchown(path.c_str(), uid, gid), 0);
        if (!fs::is_symlink(path)) {
            ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        }
    }
};

struct stat StatOf(const fs::path& path)
{
    struct stat st
    {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st;
}

// An extended attribute's value, or "<none>".
std::string Attribute(const fs::path& path, const char* name)
{
    std::string value(4096, '\0');
    const ssize_t n = ::getxattr(path.c_str(), name, value.data(), value.size());
    return n < 0 ? "<none>" : value.substr(0, static_cast<std::size_t>(n));
}

// An access ACL in the kernel's form (system.posix_acl_access): the owner, `named` with `perm`,
// the owning group, the mask and others, as `setfacl` would write it.
std::string AccessAcl(mode_t mode, uid_t named, unsigned perm)
{
    std::string acl;
    const auto u32 = [&acl](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            acl += static_cast<char>((v >> (8 * i)) & 0xFF);
        }
    };
    const auto entry = [&acl, &u32](unsigned tag, unsigned bits, std::uint32_t id) {
        acl += static_cast<char>(tag & 0xFF);
        acl += static_cast<char>(tag >> 8);
        acl += static_cast<char>(bits & 0xFF);
        acl += static_cast<char>(bits >> 8);
        u32(id);
    };
    constexpr std::uint32_t NoId = 0xFFFFFFFF;
    u32(2); // version
    entry(0x01, (mode >> 6) & 7, NoId);
    entry(0x02, perm, named);
    entry(0x04, (mode >> 3) & 7, NoId);
    entry(0x10, ((mode >> 3) & 7) | perm, NoId);
    entry(0x20, mode & 7, NoId);
    return acl;
}

std::string SaveAs(const User& user, const fs::path& file, const Stock& stock)
{
    return testsupport::ReportFromChild(
        AsUser(user, [&file, &stock] { return SaveReport(file, stock.table); }));
}

const Stock& Former()
{
    static const Stock stock = MakeStock(60, 1);
    return stock;
}

const Stock& Newer()
{
    static const Stock stock = MakeStock(40, 2);
    return stock;
}

// Item: while a save runs, another user watching the folder never opens its temporary file, and
// the temporary gets the former file's mode only once it holds the whole content.
TEST_F(OtherUsers, NobodyElseCanOpenTheTemporaryAndItsModeComesWithTheWholeContent)
{
    const fs::path folder = Folder("shared", UserA.uid, SharedGroup, 0777);
    const fs::path file = folder / "stock.dat";
    const Stock big = MakeStock(20000, 3); // 2 MB: long enough to be watched
    File(file, Former().bytes, UserA.uid, UserA.gid, 0604);

    // The watcher goes on while this file exists (a flag in memory would not reach it).
    WriteBytes(folder / "saving", "");
    testsupport::ChildProcess watcher(AsUser(UserB, [&folder, &big] {
        const auto whole = [&big](off_t size) {
            return static_cast<std::size_t>(size) == big.bytes.size() ||
                   static_cast<std::size_t>(size) == Former().bytes.size();
        };
        int seen = 0;
        int openedEarly = 0;
        int exposedEarly = 0;
        while (fs::exists(folder / "saving")) {
            for (const auto& e : fs::directory_iterator(folder)) {
                const std::string name = e.path().filename().string();
                if (name.find(".kloverin-") == std::string::npos) {
                    continue;
                }
                struct stat st
                {};
                if (::stat(e.path().c_str(), &st) != 0) {
                    continue;
                }
                ++seen;
                if ((st.st_mode & 0777) != 0600 && !whole(st.st_size)) {
                    ++exposedEarly;
                }
                // Readable by others once it has the former file's mode, not before it is whole.
                const int fd = ::open(e.path().c_str(), O_RDONLY | O_NONBLOCK);
                if (fd >= 0) {
                    if (::fstat(fd, &st) != 0 || !whole(st.st_size)) {
                        ++openedEarly;
                    }
                    ::close(fd);
                }
            }
        }
        return std::to_string(seen) + " seen, " + std::to_string(openedEarly) + " opened and " +
               std::to_string(exposedEarly) + " with another mode before their content was whole";
    }));
    const std::string saves = testsupport::ReportFromChild(AsUser(UserA, [&file, &big] {
        ::umask(0); // the worst umask: a temporary made 0666 would be anybody's
        for (int i = 0; i < 100; ++i) {
            std::string report = SaveReport(file, (i % 2 == 0 ? big : Former()).table);
            if (report != "saved") {
                return report;
            }
        }
        return std::string("saved");
    }));
    fs::remove(folder / "saving");
    const std::string watched = watcher.Wait();
    EXPECT_EQ(saves, "saved");
    EXPECT_NE(watched.rfind("0 seen", 0), 0U) << "the watcher saw no temporary: " << watched;
    EXPECT_NE(watched.find(" 0 opened and 0 with another mode"), std::string::npos) << watched;
    std::cout << "the other user " << watched << "\n";
    EXPECT_EQ(StatOf(file).st_mode & 07777, 0604U);
}

// What a save keeps of a file it may write, whoever saves it and whichever way it goes.
struct KeptFile
{
    const char* name;
    const User& saver;
    uid_t uid;
    gid_t gid;
    mode_t mode;
    mode_t folderMode; // the folder belongs to UserA and the shared group
    bool acl;          // an ACL that lets UserB write, and a user attribute
    bool hardLink;     // a second name for the file in the folder
};

const KeptFile keptFiles[] = {
    // The group may create files in the folder, so a rename could replace the file: it must not,
    // since B cannot give the new file to A.
    {"GroupMemberSavesTheOwnersFile", UserB, UserA.uid, SharedGroup, 0660, 0770, false, false},
    {"OwnerSavesAFileOfTheSharedGroup", UserA, UserA.uid, SharedGroup, 02660, 0770, false, false},
    {"OwnerSavesAFileWithAnAcl", UserA, UserA.uid, UserA.gid, 0640, 0755, true, false},
    {"UserNamedInTheAclSavesIt", UserB, UserA.uid, UserA.gid, 0640, 0777, true, false},
    {"OwnerSavesAFileWithTwoNames", UserA, UserA.uid, UserA.gid, 0644, 0755, false, true},
};

void PrintTo(const KeptFile& kept, std::ostream* out)
{
    *out << kept.name;
}

class KeepsTheFile : public OtherUsers, public ::testing::WithParamInterface<KeptFile>
{};

TEST_P(KeepsTheFile, OwnerGroupModeAclAttributesAndLinks)
{
    const KeptFile& kept = GetParam();
    const fs::path folder = Folder("f", UserA.uid, SharedGroup, kept.folderMode);
    const fs::path file = folder / "stock.dat";
    File(file, Former().bytes, kept.uid, kept.gid, kept.mode);
    const std::string acl = AccessAcl(kept.mode, UserB.uid, 6);
    if (kept.acl) {
        ASSERT_EQ(::setxattr(file.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0), 0)
            << std::strerror(errno);
        ASSERT_EQ(::setxattr(file.c_str(), "user.shop", "kiosk 2", 7, 0), 0)
            << std::strerror(errno);
    }
    if (kept.hardLink) {
        fs::create_hard_link(file, folder / "copy.dat");
    }
    const std::string aclBefore = Attribute(file, "system.posix_acl_access");
    const mode_t modeBefore = StatOf(file).st_mode & 07777; // the ACL's mask in the group bits

    EXPECT_EQ(SaveAs(kept.saver, file, Newer()), "saved");
    EXPECT_EQ(ReadBytes(file), Newer().bytes);
    const struct stat st = StatOf(file);
    EXPECT_EQ(st.st_uid, kept.uid);
    EXPECT_EQ(st.st_gid, kept.gid);
    EXPECT_EQ(st.st_mode & 07777, modeBefore);
    EXPECT_EQ(Attribute(file, "system.posix_acl_access"), aclBefore);
    EXPECT_EQ(Attribute(file, "user.shop"), kept.acl ? "kiosk 2" : "<none>");
    if (kept.hardLink) {
        EXPECT_EQ(ReadBytes(folder / "copy.dat"), Newer().bytes);
        EXPECT_EQ(st.st_nlink, 2U);
    }
    // The owner may still save their own file, and nothing was left behind.
    EXPECT_EQ(SaveAs(UserA, file, Former()), "saved");
    EXPECT_EQ(testsupport::Entries(folder).size(), kept.hardLink ? 2U : 1U);
}

INSTANTIATE_TEST_SUITE_P(Saves, KeepsTheFile, ::testing::ValuesIn(keptFiles),
                         [](const auto& info) { return std::string(info.param.name); });

// Writes `content` as `user` and reports the outcome.
std::function<std::string()> Write(const User& user, const fs::path& file,
                                   const std::string& content)
{
    return AsUser(user, [&file, &content] {
        try {
            catalogue::WriteFileSafely(file, content);
        } catch (const catalogue::Error& e) {
            return std::string(e.what());
        }
        return std::string("saved");
    });
}

// Stops process `pid`, a child of the test, where it is, and returns once it has stopped.
void Stop(pid_t pid)
{
    EXPECT_EQ(::kill(pid, SIGSTOP), 0);
    siginfo_t info{};
    EXPECT_EQ(::waitid(P_PID, pid, &info, WSTOPPED | WEXITED | WNOWAIT), 0);
    EXPECT_EQ(info.si_code, CLD_STOPPED) << "process " << pid << " ended before it was stopped";
}

// Whether some process holds a lock on `file` (the test then takes and drops it at once).
bool Locked(const fs::path& file)
{
    const int fd = ::open(file.c_str(), O_RDONLY);
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return locked;
}

enum class Saver
{
    A, // renames its new file over the former one
    B, // may only rewrite the file in place
};

// Both saves wait for a third program's lock: one has the former file open and waits before
// the other; when the lock is let go, one goes while the other is held stopped in its wait, and
// goes on only once the first has returned.
struct LockRound
{
    const char* name;
    Saver waitsFirst;
    Saver goesFirst;
};

const LockRound lockRounds[] = {
    {"B waits first, A goes first", Saver::B, Saver::A},
    {"B waits first, B goes first", Saver::B, Saver::B},
    {"A waits first, A goes first", Saver::A, Saver::A},
    {"A waits first, B goes first", Saver::A, Saver::B},
};

// In a sticky shared folder, B can only rewrite A's file in place while A replaces it by a
// rename. Whichever of the two returns last must be what the file holds:
// - both wait for a third program's lock and the test lets one of them through first (the
//   rename must not be lost under a rewrite of the file it replaced, which B had open);
// - A's rename comes while B's rewrite runs (B stopped half-way by the test): it must wait for
//   the rewrite to end, so A's list is what stays.
// The test orders the two by what it controls and sees of them, never by sleeping or reading
// the clock: a save is waiting for the lock once it has the file open (WaitUntilOpenIn), the
// one held back is stopped until the other's report says it returned, and B has begun its
// rewrite once the file is locked.
TEST_F(OtherUsers, TheLastSaveWinsBetweenAnInPlaceRewriteAndARename)
{
    const fs::path shared = Folder("shared", 0, 0, 01777);
    const fs::path file = shared / "stock.dat";
    const std::string a(520, 'a');
    const std::string b(std::size_t{200} << 20, 'b'); // long enough to be caught half-way
    const auto check = [&](const std::string& aReport, const std::string& bReport, bool aLast) {
        ASSERT_EQ(aReport, "saved");
        ASSERT_EQ(bReport, "saved");
        const std::string content = ReadBytes(file);
        EXPECT_EQ(content.size(), aLast ? a.size() : b.size())
            << (aLast ? "A" : "B") << " saved last, but its save was lost";
        EXPECT_EQ(StatOf(file).st_uid, UserA.uid);
        EXPECT_EQ(testsupport::Entries(shared), std::vector<std::string>{"stock.dat"});
    };
    for (const LockRound& round : lockRounds) {
        SCOPED_TRACE(round.name);
        File(file, Former().bytes, UserA.uid, UserA.gid, 0666);
        const struct stat former = StatOf(file);
        OtherProgramsLock other(file, LockKind::ExclusiveFlock);
        std::optional<testsupport::ChildProcess> saves[2];
        const auto start = [&](Saver saver) {
            auto& save = saves[static_cast<int>(saver)];
            save.emplace(saver == Saver::A ? Write(UserA, file, a) : Write(UserB, file, b));
            WaitUntilOpenIn(save->Pid(), former);
        };
        const Saver waitsSecond = round.waitsFirst == Saver::A ? Saver::B : Saver::A;
        start(round.waitsFirst);
        start(waitsSecond);
        const Saver goesSecond = round.goesFirst == Saver::A ? Saver::B : Saver::A;
        testsupport::ChildProcess& first = *saves[static_cast<int>(round.goesFirst)];
        testsupport::ChildProcess& second = *saves[static_cast<int>(goesSecond)];
        Stop(second.Pid());
        other.Release();
        first.Wait(); // the first save has returned, the second not yet gone on
        ::kill(second.Pid(), SIGCONT);
        check(saves[0]->Wait(), saves[1]->Wait(), goesSecond == Saver::A);
    }
    {
        SCOPED_TRACE("A renames while B rewrites");
        File(file, Former().bytes, UserA.uid, UserA.gid, 0666);
        const struct stat former = StatOf(file);
        testsupport::ChildProcess bSave(Write(UserB, file, b));
        while (!Locked(file)) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        Stop(bSave.Pid());
        testsupport::ChildProcess aSave(Write(UserA, file, a));
        WaitUntilOpenIn(aSave.Pid(), former);
        ::kill(bSave.Pid(), SIGCONT);
        // The lock orders the two: B held it when A came, so A's rename came after B's rewrite.
        check(aSave.Wait(), bSave.Wait(), true);
    }
}

// A save waits a few seconds for another program's lock on the file, then says so and leaves the
// file as it was, whether it would have gone in place or through a rename.
TEST_F(OtherUsers, AnotherProgramsLockEndsTheSaveAfterABoundedWait)
{
    struct Case
    {
        const char* name;
        mode_t folderMode;
        LockKind lock;
    };
    for (const Case c : {Case{"in place, shared lock", 0555, LockKind::SharedFlock},
                         Case{"in place, exclusive lock", 0555, LockKind::ExclusiveFlock},
                         Case{"rename, shared lock", 0755, LockKind::SharedFlock}}) {
        SCOPED_TRACE(c.name);
        const fs::path folder = dir_ / "f";
        fs::remove_all(folder);
        fs::create_directory(folder);
        File(folder / "stock.dat", Former().bytes, UserA.uid, UserA.gid, 0644);
        Own(folder, UserA.uid, UserA.gid, c.folderMode);
        const OtherProgramsLock other(folder / "stock.dat", c.lock);
        EXPECT_EQ(SaveAs(UserA, folder / "stock.dat", Newer()),
                  "File is in use by another program");
        EXPECT_EQ(ReadBytes(folder / "stock.dat"), Former().bytes);
        EXPECT_EQ(testsupport::Entries(folder), std::vector<std::string>{"stock.dat"});
    }
}

// A link in a sticky folder that everybody may write is followed only when it belongs to the
// user who saves or to the folder's owner, as the kernel's link protection has it.
TEST_F(OtherUsers, LinksInASharedFolderAreFollowedOnlyWhereTheKernelWould)
{
    const fs::path shared = Folder("tmp", 0, 0, 01777);
    const fs::path own = Folder("own", UserA.uid, UserA.gid, 0700);
    struct Case
    {
        const char* name;
        uid_t linkOwner;
        const char* target; // in A's own folder
        bool followed;
    };
    for (const Case c : {Case{"another user's link to the user's file", UserB.uid, "t.dat", false},
                         Case{"another user's link to a new file", UserB.uid, "new.dat", false},
                         Case{"the user's own link", UserA.uid, "t.dat", true},
                         Case{"the folder owner's link", 0, "t.dat", true}}) {
        SCOPED_TRACE(c.name);
        File(own / "t.dat", Former().bytes, UserA.uid, UserA.gid, 0600);
        fs::remove(own / "new.dat");
        fs::remove(shared / "stock.dat");
        fs::create_symlink(own / c.target, shared / "stock.dat");
        Own(shared / "stock.dat", c.linkOwner, c.linkOwner, 0);

        EXPECT_EQ(SaveAs(UserA, shared / "stock.dat", Newer()),
                  c.followed ? "saved" : "File access denied");
        EXPECT_TRUE(fs::is_symlink(shared / "stock.dat"));
        const bool created = fs::exists(own / "new.dat");
        EXPECT_EQ(ReadBytes(own / "t.dat"),
                  c.followed && std::string(c.target) == "t.dat" ? Newer().bytes : Former().bytes);
        EXPECT_FALSE(created && !c.followed);
        EXPECT_EQ(testsupport::Entries(shared), std::vector<std::string>{"stock.dat"});
    }
}

} // namespace
