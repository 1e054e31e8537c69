#include <algorithm>
#include <chrono>
#include <csignal>
#include <exception>
#include <filesystem>
#include <functional>
#include <new>
#include <stdexcept>

#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "catalogue/catalogue.h"
#include "tests/support/child_report.h"
#include "tests/support/error_of.h"
#include "tests/support/files.h"
#include "tests/support/record_bytes.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/table_builder.h"

using catalogue::Load;
using catalogue::RowTexts;
using catalogue::Save;
using catalogue::Table;
using testsupport::DataRows;
using testsupport::ErrorOf;
using testsupport::IsRoot;
using testsupport::MakeTable;
using testsupport::ReadBytes;
using testsupport::RecordBytes;
using testsupport::W;
using testsupport::WriteBytes;

namespace {

namespace fs = std::filesystem;

const RowTexts rowA{W("Сотовый"), "A-100", W("Заря"), "-1500", "3"};
const RowTexts rowB{W("Дисковый"), W("Ромашка"), "Acme", "+0250", "0"};

// The bytes Save must write for {rowA, rowB}: numbers by value, padding zero.
std::string BytesAB()
{
    return RecordBytes(rowA[0], rowA[1], rowA[2], -1500, 3) +
           RecordBytes(rowB[0], rowB[1], rowB[2], 250, 0);
}

// A table that differs in every cell from whatever a test loads.
Table Filled(int dataRows)
{
    std::vector<RowTexts> rows;
    rows.reserve(static_cast<std::size_t>(dataRows));
    for (int i = 0; i < dataRows; ++i) {
        rows.push_back({"old", "old", "old", std::to_string(i), "1"});
    }
    return MakeTable(rows);
}

class DataFile : public testsupport::ScratchFolder
{};

TEST_F(DataFile, SaveWritesTheRecordsAndLoadBringsThemBack)
{
    const fs::path file = Path("list.dat");
    Save(file, MakeTable({rowA, rowB}));
    EXPECT_EQ(ReadBytes(file), BytesAB());

    Table table = Filled(5);
    table.SetCurrent(2, 5);
    Load(file, table);
    RowTexts b = rowB;
    b[3] = "250";
    EXPECT_EQ(DataRows(table), (std::vector<RowTexts>{rowA, b}));
    // The first record's row count of 2 moved the current cell to row 1, same column.
    EXPECT_EQ(table.Col(), 2);
    EXPECT_EQ(table.Row(), 1);
    EXPECT_EQ(Entries(), std::vector<std::string>{"list.dat"}) << "no temporary file may remain";
}

TEST_F(DataFile, LongTextsComeBackCutToThirty)
{
    const std::string k = std::string(30, 'k') + std::string(15, 'K');
    const std::string m = std::string(30, 'm') + std::string(15, 'M');
    const std::string f = std::string(30, 'f') + std::string(15, 'F');
    Save(Path("a.dat"), MakeTable({{k, m, f, "1", "2"}}));
    EXPECT_EQ(fs::file_size(Path("a.dat")), 104U);
    Table table;
    Load(Path("a.dat"), table);
    EXPECT_EQ(table.RowAt(1),
              (RowTexts{k.substr(0, 30), m.substr(0, 30), f.substr(0, 30), "1", "2"}));
}

TEST_F(DataFile, ManyRecordsSurviveTheBlockBoundaries)
{
    std::vector<RowTexts> rows;
    for (int i = 0; i < 25001; ++i) {
        const std::string n = std::to_string(i);
        rows.push_back({n, "m" + n, std::to_string(i * 7), std::to_string(-i), n});
    }
    Save(Path("big.dat"), MakeTable(rows));
    Table table;
    Load(Path("big.dat"), table);
    EXPECT_EQ(table.RowCount(), 25002);
    EXPECT_EQ(DataRows(table), rows);
}

TEST_F(DataFile, HeaderOnlyTableSavesAnEmptyFileAndAnEmptyFileLoadsNothing)
{
    Table headerOnly;
    headerOnly.SetRowCount(1);
    WriteBytes(Path("e.dat"), BytesAB());
    Save(Path("e.dat"), headerOnly);
    EXPECT_EQ(fs::file_size(Path("e.dat")), 0U);

    Table table = Filled(3);
    table.SetCurrent(1, 3);
    Load(Path("e.dat"), table);
    EXPECT_EQ(DataRows(table), DataRows(Filled(3)));
    EXPECT_EQ(table.Row(), 3);
}

TEST_F(DataFile, PartialLastRecordLoadsTheCompleteOnesThenFails)
{
    WriteBytes(Path("p.dat"), BytesAB() + std::string(10, 'x'));

    // The row for the short record is raised into existence but never filled. The first
    // record's row count of 2 has dropped the former rows, so that row is empty...
    Table table = Filled(6);
    EXPECT_EQ(ErrorOf([&] { Load(Path("p.dat"), table); }), "Read beyond end of file");
    EXPECT_EQ(table.RowCount(), 4);
    EXPECT_EQ(table.RowAt(1), rowA);
    EXPECT_EQ(table.RowAt(3), RowTexts{});

    // ...unless the short record is the first one: then the former row 1 keeps its texts.
    WriteBytes(Path("tail.dat"), std::string(50, 'x'));
    Table tailOnly = Filled(4);
    EXPECT_EQ(ErrorOf([&] { Load(Path("tail.dat"), tailOnly); }), "Read beyond end of file");
    EXPECT_EQ(tailOnly.RowCount(), 2);
    EXPECT_EQ(tailOnly.RowAt(1), Filled(4).RowAt(1));
}

// A file whose size reads 0 but that holds bytes (a /proc file) is read to its end: what was
// read is its size, its complete records rows and a shorter tail beyond the end of the file.
TEST_F(DataFile, FileWhoseSizeReadsZeroIsReadToItsEnd)
{
    const fs::path file = "/proc/self/cmdline";
    ASSERT_EQ(fs::file_size(file), 0U) << "the kernel tells no size for it";
    const std::string bytes = ReadBytes(file);
    ASSERT_FALSE(bytes.empty());
    const int records = static_cast<int>(bytes.size() / 104);
    const bool tail = bytes.size() % 104 != 0;
    Table table;
    table.SetRowCount(1);
    if (tail) {
        EXPECT_EQ(ErrorOf([&] { Load(file, table); }), "Read beyond end of file");
    } else {
        Load(file, table);
    }
    EXPECT_EQ(table.RowCount(), records + (tail ? 2 : 1));
}

TEST_F(DataFile, LoadFailuresLeaveTheTableUntouched)
{
    WriteBytes(Path("plain"), BytesAB());
    fs::create_directory(Path("folder"));
    const struct
    {
        fs::path file;
        std::string message;
    } cases[] = {
        {Path("missing.dat"), "File not found"},
        {Path("no-such-folder") / "x.dat", "Invalid filename"},
        {Path("plain") / "x.dat", "Invalid filename"},
        {Path(std::string(300, 'n')), "Invalid filename"},
        {fs::path(), "Invalid filename"},
        {Path("loop"), "Invalid filename"},
        {Path("folder"), "File access denied"},
    };
    fs::create_symlink("loop", Path("loop"));
    for (const auto& c : cases) {
        Table table = Filled(2);
        EXPECT_EQ(ErrorOf([&] { Load(c.file, table); }), c.message) << c.file;
        EXPECT_EQ(DataRows(table), DataRows(Filled(2))) << c.file;
    }
}

// More records than a table has rows: refused before anything is read (the file is sparse,
// so it takes no room).
TEST_F(DataFile, FileOfMoreRecordsThanATableHoldsIsOutOfMemory)
{
    const fs::path file = Path("huge.dat");
    WriteBytes(file, "");
    std::error_code ec;
    fs::resize_file(file, (std::uintmax_t{1} << 31) * 104, ec);
    if (ec) {
        GTEST_SKIP() << "this file system holds no sparse file of 223 GB: " << ec.message();
    }
    Table table = Filled(2);
    EXPECT_EQ(ErrorOf([&] { Load(file, table); }), "Out of memory");
    EXPECT_EQ(ErrorOf([&] { catalogue::Search(file, catalogue::Criteria{}, table); }),
              "Out of memory");
    EXPECT_THROW(Load(file, table), catalogue::OutOfMemoryBeforeChange);
    EXPECT_EQ(DataRows(table), DataRows(Filled(2)));
}

// A read that fails part-way keeps its error as it was thrown, memory running out as
// OutOfMemory, so that whoever throws it after the rows are in place throws the same type.
TEST(KeptReadError, KeepsTheTypeOfWhatWasThrown)
{
    const auto kept = [](auto thrown) {
        try {
            throw thrown;
        } catch (...) {
            return catalogue::CaughtReadError();
        }
    };
    EXPECT_THROW(std::rethrow_exception(kept(std::bad_alloc())), catalogue::OutOfMemory);
    EXPECT_THROW(std::rethrow_exception(kept(catalogue::OutOfMemory())), catalogue::OutOfMemory);
    EXPECT_THROW(std::rethrow_exception(kept(catalogue::FileChangedMeanwhile("changed"))),
                 catalogue::FileChangedMeanwhile);
    EXPECT_THROW(kept(std::logic_error("a fault of the program")), std::logic_error);
}

// Another program's save renames its own file over the name.
void ReplaceByAnotherFile(const fs::path& file)
{
    const fs::path other = file.string() + ".other";
    WriteBytes(other, BytesAB() + BytesAB());
    fs::rename(other, file);
}

std::uint64_t InodeOf(const fs::path& file)
{
    struct stat st
    {};
    EXPECT_EQ(::stat(file.c_str(), &st), 0) << file;
    return st.st_ino;
}

// Calls `act` once, at the last advance of a progress (a read's last record is then read).
class AtLastAdvance : public catalogue::ProgressObserver
{
public:
    explicit AtLastAdvance(std::function<void()> act) : act_(std::move(act)) {}
    void Advanced(catalogue::Progress& progress) noexcept override
    {
        if (!done_ && progress.Total() > 0 && progress.Done() == progress.Total()) {
            done_ = true;
            act_();
        }
    }

private:
    std::function<void()> act_;
    bool done_ = false;
};

// What a load or a save tells of the file comes from the descriptor it read or wrote by: a
// file another program renames over the name just after is not taken for it.
TEST_F(DataFile, TheIdentityIsThatOfTheFileReadOrWrittenNotOfWhatTheNameHoldsLater)
{
    const fs::path file = Path("shop.dat");
    WriteBytes(file, BytesAB());
    const std::uint64_t read = InodeOf(file);
    AtLastAdvance replace([&] { ReplaceByAnotherFile(file); });
    catalogue::Progress progress(&replace);
    Table table;
    const catalogue::recovery::Identity loaded = Load(file, table, &progress);
    EXPECT_TRUE(loaded.exists);
    EXPECT_EQ(loaded.inode, read);
    EXPECT_EQ(loaded.size, static_cast<std::int64_t>(BytesAB().size()));
    EXPECT_NE(InodeOf(file), read);
    EXPECT_FALSE(catalogue::recovery::SameFile(loaded, catalogue::recovery::ReadIdentity(file)));

    std::uint64_t written = 0;
    catalogue::WriteOptions options;
    options.written = [&](int) {
        written = InodeOf(file);
        ReplaceByAnotherFile(file);
    };
    const catalogue::recovery::Identity saved = Save(file, table, options);
    EXPECT_TRUE(saved.exists);
    EXPECT_EQ(saved.inode, written);
    EXPECT_EQ(saved.size, static_cast<std::int64_t>(BytesAB().size()));
    EXPECT_NE(InodeOf(file), written);
    // Nothing came between: the identity is what the name holds.
    const catalogue::recovery::Identity again = Save(file, table);
    EXPECT_TRUE(catalogue::recovery::SameFile(again, catalogue::recovery::ReadIdentity(file)));
}

TEST_F(DataFile, ReadOnlyFileLoads)
{
    WriteBytes(Path("ro.dat"), BytesAB());
    fs::permissions(Path("ro.dat"), fs::perms::owner_read | fs::perms::group_read);
    Table table;
    Load(Path("ro.dat"), table);
    EXPECT_EQ(table.RowCount(), 3);
    EXPECT_EQ(table.RowAt(1), rowA);
}

TEST_F(DataFile, UnreadableFileIsRefused)
{
    if (IsRoot()) {
        GTEST_SKIP() << "permission bits do not bind root";
    }
    WriteBytes(Path("no.dat"), BytesAB());
    fs::permissions(Path("no.dat"), fs::perms::owner_write);
    Table table = Filled(2);
    EXPECT_EQ(ErrorOf([&] { Load(Path("no.dat"), table); }), "File access denied");
    EXPECT_EQ(DataRows(table), DataRows(Filled(2)));
}

// A FIFO, a device or a socket, named directly or through a link: Save refuses it and leaves
// it as it is, Load refuses it at once, and the search finds nothing in it, without blocking.
TEST_F(DataFile, WhatIsNoRegularFileIsNeitherReadNorReplaced)
{
    struct Node
    {
        const char* kind;
        fs::path path;
        fs::file_type type;
    };
    std::vector<Node> nodes;
    ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0666), 0);
    nodes.push_back({"FIFO", Path("pipe"), fs::file_type::fifo});

    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = Path("socket").string();
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(listener);
    nodes.push_back({"socket", Path("socket"), fs::file_type::socket});

    // Root makes device nodes of its own, so that a failure could not harm the machine's; any
    // other user may try it on /dev/null, which it cannot replace.
    if (IsRoot()) {
        if (::mknod(Path("char").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
            nodes.push_back({"character device", Path("char"), fs::file_type::character});
        }
        if (::mknod(Path("block").c_str(), S_IFBLK | 0666, makedev(7, 250)) == 0) {
            nodes.push_back({"block device", Path("block"), fs::file_type::block});
        }
    } else {
        nodes.push_back({"character device", "/dev/null", fs::file_type::character});
    }
    for (std::size_t i = 0, direct = nodes.size(); i < direct; ++i) {
        const fs::path link = Path("link-" + std::to_string(i));
        fs::create_symlink(nodes[i].path, link);
        nodes.push_back({"link to a node", link, nodes[i].type});
    }
    const std::vector<std::string> entries = Entries();

    for (const Node& node : nodes) {
        SCOPED_TRACE(std::string(node.kind) + " " + node.path.string());
        EXPECT_EQ(ErrorOf([&] { Save(node.path, MakeTable({rowA})); }), "File access denied");
        EXPECT_EQ(fs::status(node.path).type(), node.type);
        Table table = Filled(2);
        EXPECT_EQ(ErrorOf([&] { Load(node.path, table); }), "File access denied");
        catalogue::Search(node.path, catalogue::Criteria{}, table);
        EXPECT_EQ(DataRows(table), DataRows(Filled(2)));
    }
    EXPECT_EQ(Entries(), entries);
}

TEST_F(DataFile, BadNumberFailsTheSaveBeforeTheFileIsTouched)
{
    const fs::path file = Path("keep.dat");
    WriteBytes(file, BytesAB());
    // Row order first, then price before quantity.
    // The error names the cell it stopped at, for the window to point at.
    const struct
    {
        std::vector<RowTexts> rows;
        std::string message;
        int column;
        int row;
    } cases[] = {
        {{rowA, {"k", "m", "f", "12", "many"}, {"k", "m", "f", "abc", "1"}},
         "'many' is not a valid integer value",
         catalogue::QuantityColumn,
         2},
        {{rowA, {"k", "m", "f", "", "x"}},
         "'' is not a valid integer value",
         catalogue::PriceColumn,
         2},
        {{{"k", "m", "f", "$1F", " 7"}, rowA, rowB, {"k", "m", "f", "9", "0x"}},
         "'0x' is not a valid integer value",
         catalogue::QuantityColumn,
         4},
    };
    for (const auto& c : cases) {
        try {
            Save(file, MakeTable(c.rows));
            ADD_FAILURE() << c.message << " was not thrown";
        } catch (const catalogue::NotAnIntegerCell& bad) {
            EXPECT_EQ(bad.what(), c.message);
            EXPECT_EQ(bad.Column(), c.column) << c.message;
            EXPECT_EQ(bad.Row(), c.row) << c.message;
        }
        EXPECT_EQ(ReadBytes(file), BytesAB());
        EXPECT_EQ(Entries(), std::vector<std::string>{"keep.dat"});
    }

    // The window's initial table plus one entry: the empty row 1 stops the save.
    Table table;
    table.Append(rowA);
    EXPECT_EQ(ErrorOf([&] { Save(Path("new.dat"), table); }), "'' is not a valid integer value");
    EXPECT_FALSE(fs::exists(Path("new.dat")));
}

TEST_F(DataFile, SaveRefusesBadNames)
{
    fs::create_directory(Path("folder"));
    const Table table = MakeTable({rowA});
    EXPECT_EQ(ErrorOf([&] { Save(fs::path(), table); }), "Invalid filename");
    EXPECT_EQ(ErrorOf([&] { Save(Path("no-such-folder") / "x.dat", table); }), "Invalid filename");
    EXPECT_EQ(ErrorOf([&] { Save(Path(std::string(300, 'n')), table); }), "Invalid filename");
    EXPECT_EQ(ErrorOf([&] { Save(Path("folder"), table); }), "File access denied");
    fs::create_symlink("loop", Path("loop"));
    EXPECT_EQ(ErrorOf([&] { Save(Path("loop"), table); }), "Invalid filename");
    EXPECT_EQ(ErrorOf([&] { Save(Path("loop") / "x.dat", table); }), "Invalid filename");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"folder", "loop"}));
    EXPECT_TRUE(fs::is_empty(Path("folder")));
}

TEST_F(DataFile, SaveKeepsThePermissionBitsAndWritesThroughALink)
{
    WriteBytes(Path("real.dat"), "old");
    fs::permissions(Path("real.dat"),
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink("real.dat", Path("link.dat"));

    Save(Path("link.dat"), MakeTable({rowA, rowB}));
    EXPECT_TRUE(fs::is_symlink(Path("link.dat")));
    EXPECT_EQ(ReadBytes(Path("real.dat")), BytesAB());
    EXPECT_EQ(fs::status(Path("real.dat")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"link.dat", "real.dat"}));

    // A link to a file that does not exist yet creates that file.
    fs::create_symlink("later.dat", Path("dangling.dat"));
    Save(Path("dangling.dat"), MakeTable({rowA}));
    EXPECT_TRUE(fs::is_symlink(Path("dangling.dat")));
    EXPECT_EQ(fs::file_size(Path("later.dat")), 104U);
}

TEST_F(DataFile, NewFileGetsTheModeTheUmaskAllows)
{
    const mode_t old = ::umask(027);
    Save(Path("n.dat"), MakeTable({rowA}));
    ::umask(old);
    EXPECT_EQ(fs::status(Path("n.dat")).permissions(), static_cast<fs::perms>(0640));
}

// Kills a process that writes a large content to `file` once its temporary file exists, and
// returns that temporary's name: what a save killed half-way leaves.
std::string LeftoverOfAKilledWrite(const fs::path& file)
{
    const auto before = testsupport::Entries(file.parent_path());
    const pid_t child = ::fork();
    if (child == 0) {
        const std::string content(std::size_t{256} << 20, 'k');
        catalogue::WriteFileSafely(file, content);
        ::_exit(0);
    }
    // Polled until the temporary shows; the deadline, far beyond any machine's pace, only
    // keeps a write that makes none from hanging the test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        for (const std::string& name : testsupport::Entries(file.parent_path())) {
            if (std::find(before.begin(), before.end(), name) == before.end()) {
                ::kill(child, SIGKILL);
                ::waitpid(child, nullptr, 0);
                return name;
            }
        }
        ::usleep(100);
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ADD_FAILURE() << "the write made no temporary file";
    return {};
}

// A save removes what killed saves of the same file left, and nothing else: not the leftovers
// of another file, even one whose long name shares its first 240 bytes, nor a file merely named
// like a temporary.
TEST_F(DataFile, SaveRemovesTemporariesOfEarlierKilledSavesOfThatFileAlone)
{
    const std::string longName(240, 'n');
    const std::vector<std::string> others = {
        LeftoverOfAKilledWrite(Path("other.dat")),
        LeftoverOfAKilledWrite(Path(longName + "-1.dat")),
    };
    const std::string ownLeftover = LeftoverOfAKilledWrite(Path("s.dat"));
    const std::string longLeftover = LeftoverOfAKilledWrite(Path(longName + "-2.dat"));
    ASSERT_EQ(ownLeftover.rfind(".s.dat.kloverin-", 0), 0U) << ownLeftover;
    ASSERT_LE(longLeftover.size(), 255U);
    const std::string lookalike = ".s.dat.kloverin-0a1b2c3d0a1b2c3d";
    WriteBytes(Path(lookalike), "a user's own file");
    WriteBytes(Path(".s.dat.kloverin-mine"), "not a name the program makes");

    Save(Path("s.dat"), MakeTable({rowA}));
    Save(Path(longName + "-2.dat"), MakeTable({rowA}));
    std::vector<std::string> expected = {lookalike, ".s.dat.kloverin-mine", "s.dat",
                                         longName + "-2.dat"};
    expected.insert(expected.end(), others.begin(), others.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Entries(), expected);
}

TEST_F(DataFile, ReadOnlyTargetIsRefusedAndKept)
{
    if (IsRoot()) {
        GTEST_SKIP() << "permission bits do not bind root";
    }
    WriteBytes(Path("ro.dat"), BytesAB());
    fs::permissions(Path("ro.dat"), fs::perms::owner_read);
    EXPECT_EQ(ErrorOf([&] { Save(Path("ro.dat"), MakeTable({rowB})); }), "File access denied");
    EXPECT_EQ(ReadBytes(Path("ro.dat")), BytesAB());
    EXPECT_EQ(Entries(), std::vector<std::string>{"ro.dat"});
}

TEST_F(DataFile, FolderThatTakesNoNewFileGetsTheTargetRewrittenInPlace)
{
    if (IsRoot()) {
        GTEST_SKIP() << "permission bits do not bind root";
    }
    WriteBytes(Path("t.dat"), BytesAB() + BytesAB());
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
    Save(Path("t.dat"), MakeTable({rowA, rowB}));
    EXPECT_EQ(ReadBytes(Path("t.dat")), BytesAB());
    EXPECT_EQ(ErrorOf([&] { Save(Path("new.dat"), MakeTable({rowA})); }), "File access denied");
    fs::permissions(dir_, fs::perms::owner_all);
    EXPECT_EQ(Entries(), std::vector<std::string>{"t.dat"});
}

// A write that hits the file size limit must report "Disk full" and lose nothing. The limit is
// set in a child process so that the test runner keeps its own.
TEST_F(DataFile, FileSizeLimitIsDiskFullAndKeepsTheFormerFile)
{
    const fs::path file = Path("limit.dat");
    WriteBytes(file, BytesAB());
    std::vector<RowTexts> rows(200, rowA);
    const Table table = MakeTable(rows); // 20,800 bytes, far above the limit

    const std::string message = testsupport::ReportFromChild([&]() -> std::string {
        // Without the signal ignored, the limit would kill the process instead of failing the
        // write.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        try {
            Save(file, table);
            return "no error";
        } catch (const catalogue::Error& e) {
            return e.what();
        } catch (...) {
            return "another exception";
        }
    });

    EXPECT_EQ(message, "Disk full");
    EXPECT_EQ(ReadBytes(file), BytesAB());
    EXPECT_EQ(Entries(), std::vector<std::string>{"limit.dat"});
}

// A write stopped through its Progress leaves what a failed one leaves: the former file, or no
// file, and no temporary file. Several chunks long, so that the stop is heard between chunks.
TEST_F(DataFile, StoppedWriteLeavesTheFormerFileAndNoTemporary)
{
    const std::string content(std::size_t{9} << 20, 'x');
    catalogue::Progress progress;
    progress.RequestStop();
    WriteBytes(Path("old.csv"), "former");
    for (const char* name : {"old.csv", "new.csv"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(catalogue::WriteFileSafely(Path(name), content, &progress),
                     catalogue::Cancelled);
        EXPECT_EQ(Entries(), std::vector<std::string>{"old.csv"});
        EXPECT_EQ(ReadBytes(Path("old.csv")), "former");
    }
    catalogue::WriteFileSafely(Path("new.csv"), content, nullptr);
    EXPECT_EQ(ReadBytes(Path("new.csv")), content);
}

// Where no temporary file can take the target's place, the target is rewritten in place: a path
// so long that the temporary's longer name passes PATH_MAX, a single file bind-mounted over
// another (rename says EBUSY). A new file at such a long path is an invalid name.
TEST_F(DataFile, WhereNoRenameCanReplaceTheFileItIsRewrittenInPlace)
{
    // Folders of 200 characters down to a file whose path is 4,090 characters long.
    fs::path folder = dir_;
    while (folder.string().size() + 201 + 10 < 4090) {
        folder /= std::string(200, 'd');
        fs::create_directory(folder);
    }
    const std::string name = std::string(4090 - folder.string().size() - 1 - 4, 'f') + ".dat";
    const fs::path longPath = folder / name;
    ASSERT_EQ(longPath.string().size(), 4090U);
    WriteBytes(longPath, BytesAB() + BytesAB());
    Save(longPath, MakeTable({rowB}));
    EXPECT_EQ(ReadBytes(longPath), BytesAB().substr(104));
    EXPECT_EQ(testsupport::Entries(folder), std::vector<std::string>{name});
    const fs::path longNew = folder / (name.substr(0, name.size() - 5) + "n.dat");
    EXPECT_EQ(ErrorOf([&] { Save(longNew, MakeTable({rowB})); }), "Invalid filename");

    WriteBytes(Path("source.dat"), BytesAB());
    WriteBytes(Path("mounted.dat"), "covered");
    const std::string report = testsupport::ReportFromChild([&]() -> std::string {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(Path("source.dat").c_str(), Path("mounted.dat").c_str(), nullptr, MS_BIND,
                    nullptr) != 0) {
            return "no bind mount here";
        }
        try {
            Save(Path("mounted.dat"), MakeTable({rowB, rowA}));
        } catch (const catalogue::Error& e) {
            return e.what();
        }
        return "saved";
    });
    if (report == "no bind mount here") {
        GTEST_SKIP() << "this process may not bind-mount a file";
    }
    EXPECT_EQ(report, "saved");
    EXPECT_EQ(ReadBytes(Path("source.dat")), BytesAB().substr(104) + BytesAB().substr(0, 104));
    EXPECT_EQ(ReadBytes(Path("mounted.dat")), "covered");
}

} // namespace
