// A load under a memory control group's limit ends in "Out of memory." with the table as it was,
// instead of the kernel killing the program when the rows pass the limit. Run in a child moved
// into a control group of its own, where this machine lets the test make one.

#include <algorithm>
#include <fstream>
#include <functional>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "catalogue/recovery/recovered_copy.h"
#include "catalogue/recovery/recovery_copy.h"
#include "fault_support.h"
#include "tests/support/memory_limit.h"

namespace {

using namespace faults;

// A memory control group of its own with a limit, made below this process's group (or the
// mount's root where that is not visible); removed on destruction. Empty where none can be made.
class MemoryGroup
{
public:
    explicit MemoryGroup(std::uint64_t limit)
    {
        std::ifstream mounts("/proc/self/mounts");
        for (std::string device, point, type, options, rest;
             mounts >> device >> point >> type >> options && std::getline(mounts, rest);) {
            const bool v1 =
                type == "cgroup" && ("," + options + ",").find(",memory,") != std::string::npos;
            const bool v2 = type == "cgroup2" && fs::exists(fs::path(point) / "memory.max");
            if (!v1 && !v2) {
                continue;
            }
            const fs::path group =
                fs::path(point) / ("kloverin-test-" + std::to_string(::getpid()));
            std::error_code error;
            if (!fs::create_directory(group, error)) {
                continue;
            }
            std::ofstream(group / (v1 ? "memory.limit_in_bytes" : "memory.max")) << limit;
            if (v1) {
                std::ofstream(group / "memory.memsw.limit_in_bytes") << limit;
            }
            path_ = group;
            return;
        }
    }
    ~MemoryGroup()
    {
        if (!path_.empty()) {
            ::rmdir(path_.c_str());
        }
    }
    MemoryGroup(const MemoryGroup&) = delete;
    MemoryGroup& operator=(const MemoryGroup&) = delete;

    bool Made() const { return !path_.empty(); }
    // Moves the calling process into the group.
    bool Join() const
    {
        std::ofstream procs(path_ / "cgroup.procs");
        procs << ::getpid() << std::flush;
        return procs.good();
    }

private:
    fs::path path_;
};

class MemoryCgroup : public ScratchFolder
{
protected:
    // A file of `records` empty records (holes, quickly made).
    fs::path Records(const char* name, std::uint64_t records) const
    {
        fs::path file = dir_ / name;
        const int fd = ::open(file.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::ftruncate(fd, static_cast<off_t>(records * 104)), 0);
        ::close(fd);
        return file;
    }
};

// Reads the whole file, so that its pages stand in the page cache at the group's charge: they
// are written and dropped from the cache first, or they would stay the charge of the group
// that wrote them.
void ReadThrough(const fs::path& file)
{
    const int fd = ::open(file.c_str(), O_RDWR);
    static char buffer[1 << 20];
    std::fill(std::begin(buffer), std::end(buffer), '\0');
    for (off_t at = 0; at < static_cast<off_t>(fs::file_size(file)); at += sizeof buffer) {
        const auto size =
            std::min<off_t>(sizeof buffer, static_cast<off_t>(fs::file_size(file)) - at);
        EXPECT_EQ(::pwrite(fd, buffer, static_cast<std::size_t>(size), at), size);
    }
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::lseek(fd, 0, SEEK_SET);
    while (fd >= 0 && ::read(fd, buffer, sizeof buffer) > 0) {
    }
    ::close(fd);
}

// One step on the table, as the windows run it: what it did, or its error with the rows the
// table kept.
std::string Step(catalogue::Table& table, const std::function<std::string()>& step)
{
    const int before = table.RowCount();
    try {
        return step();
    } catch (const catalogue::Error& e) {
        return std::string(e.what()) +
               (table.RowCount() == before ? " (table kept)" : " (changed)");
    }
}

std::string Load(catalogue::Table& table, const fs::path& file)
{
    return Step(table, [&] {
        catalogue::Load(file, table);
        return "loaded " + std::to_string(table.RowCount() - 1);
    });
}

std::string SearchAll(catalogue::Table& table, const fs::path& file)
{
    return Step(table, [&] {
        catalogue::Search(file, catalogue::Criteria{}, table);
        return "found " + std::to_string(table.RowCount() - 1);
    });
}

// Every empty record has price 0: a search that cannot know beforehand that all match.
std::string SearchPriceZero(catalogue::Table& table, const fs::path& file)
{
    catalogue::Criteria criteria;
    criteria[3] = {true, "0"};
    return Step(table, [&] {
        catalogue::Search(file, criteria, table);
        return "found " + std::to_string(table.RowCount() - 1);
    });
}

std::string SortByModel(catalogue::Table& table)
{
    return Step(table, [&] {
        catalogue::Sort(table, 1);
        return std::string("sorted");
    });
}

// The report of a step done, then that of the next one, run after it.
std::string Then(const std::string& done, const std::function<std::string()>& next)
{
    return done + "; " + next();
}

// Steps that take room under a cgroup's limit, each in a child of its own moved into a group:
// each completes or says "Out of memory" with the table as it was, and is never killed. Where
// whether the rows fit depends on what the test program itself holds, either is right.
TEST_F(MemoryCgroup, EveryStepCompletesOrIsOutOfMemoryAndNoneIsKilled)
{
#if defined(KLOVERIN_ADDRESS_SANITIZER) || defined(KLOVERIN_THREAD_SANITIZER)
    // The sanitizer's shadow memory and its quarantine of freed blocks are charged to the group
    // beyond any figure the program can measure: the steps' margins are the program's own.
    GTEST_SKIP() << "a sanitizer's own memory is outside the figures the program checks";
#endif
    constexpr std::uint64_t MiB = std::uint64_t{1} << 20;
    const std::string outOfMemory = "Out of memory (table kept)";
    struct Case
    {
        const char* name;
        std::uint64_t limit;
        std::function<std::string(catalogue::Table&)> steps;
        std::vector<std::string> allowed;
    };
    const fs::path huge = Records("huge.dat", 2'500'000);
    const fs::path first = Records("first.dat", 1'500'000);
    const fs::path second = Records("second.dat", 1'500'000);
    const fs::path grown = Records("grown.dat", 1000);
    const Case cases[] = {
        {"search with no criterion over 2,500,000 records in 300 MiB",
         300 * MiB,
         [&](catalogue::Table& t) { return SearchAll(t, huge); },
         {"found 2500000", outOfMemory}},
        {"load of 1,500,000 records, then a search of a second file in 300 MiB",
         300 * MiB,
         [&](catalogue::Table& t) {
             return Then(Load(t, first), [&] { return SearchAll(t, second); });
         },
         {"loaded 1500000; " + outOfMemory}},
        {"load of 1,500,000 records, then sort by model in 185 MiB",
         185 * MiB,
         [&](catalogue::Table& t) { return Then(Load(t, first), [&] { return SortByModel(t); }); },
         {"loaded 1500000; " + outOfMemory, outOfMemory + "; sorted"}},
        {"a file grown to 1 GB after the load, then searched in 185 MiB",
         185 * MiB,
         [&](catalogue::Table& t) {
             const std::string loaded = Load(t, grown);
             fs::resize_file(grown, std::uint64_t{1} << 30);
             return Then(Then(loaded, [&] { return SearchPriceZero(t, grown); }),
                         [&] { return SearchAll(t, grown); });
         },
         {"loaded 1000; " + outOfMemory + "; " + outOfMemory}},
        // The group has paid for the file's pages: clean cache, which the kernel takes back.
        {"a file in the group's page cache loads in 300 MiB",
         300 * MiB,
         [&](catalogue::Table& t) {
             ReadThrough(first);
             return Load(t, first);
         },
         {"loaded 1500000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MemoryGroup group(c.limit);
        if (!group.Made()) {
            GTEST_SKIP() << "no memory control group can be made here (needs a writable cgroup "
                            "mount and the right to make a group)";
        }
        const std::string report = testsupport::ReportFromChild([&]() -> std::string {
            if (!group.Join()) {
                return "could not join the group";
            }
            catalogue::Table table = MakeStock(1, 1).table;
            return c.steps(table);
        });
        EXPECT_NE(std::find(c.allowed.begin(), c.allowed.end(), report), c.allowed.end()) << report;
    }
}

TEST_F(MemoryCgroup, LoadBeyondTheLimitIsOutOfMemoryAndWithinItLoads)
{
    constexpr std::uint64_t Limit = std::uint64_t{128} << 20;
    const MemoryGroup group(Limit);
    if (!group.Made()) {
        GTEST_SKIP() << "no memory control group can be made here (needs a writable cgroup "
                        "mount and the right to make a group)";
    }
    struct Case
    {
        const char* name;
        std::uint64_t records;
        const char* report;
    };
    // Two million empty records: a table of over 200 MB alone, past the limit.
    for (const Case c : {Case{"past the limit", 2'000'000, "Out of memory, 2 rows kept"},
                         Case{"within the limit", 50'000, "loaded 50001 rows"}}) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir_ / "big.dat";
        const int fd = ::open(file.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(c.records * 104)), 0);
        ::close(fd);
        const std::string report = testsupport::ReportFromChild([&]() -> std::string {
            if (!group.Join()) {
                return "could not join the group";
            }
            catalogue::Table table = MakeStock(1, 1).table;
            try {
                catalogue::Load(file, table);
            } catch (const catalogue::Error& e) {
                return std::string(e.what()) + ", " + std::to_string(table.RowCount()) +
                       " rows kept";
            }
            return "loaded " + std::to_string(table.RowCount()) + " rows";
        });
        EXPECT_EQ(report, c.report);
    }
}

// A recovery copy kept as texts (its prices are not all numbers) whose rows pass a memory
// group's limit is told too large before it is read, never killed for it; under a limit it fits
// in, it reads.
TEST_F(MemoryCgroup, ATextsCopyBeyondTheLimitIsToldTooLargeAndWithinItReads)
{
#if defined(KLOVERIN_ADDRESS_SANITIZER) || defined(KLOVERIN_THREAD_SANITIZER)
    GTEST_SKIP() << "a sanitizer's own memory is outside the figures the program checks";
#endif
    constexpr std::uint64_t MiB = std::uint64_t{1} << 20;
    constexpr int Rows = 400'000;
    fs::path file;
    {
        catalogue::Table table;
        table.SetRowCount(1);
        table.Reserve(Rows + 1);
        for (int i = 0; i < Rows; ++i) {
            table.Append({"kind", "model " + std::to_string(i) + std::string(40, 'x'), "maker",
                          "about " + std::to_string(i), "1"});
        }
        catalogue::recovery::RecoveryCopy copy(dir_ / "data" / "copies");
        copy.WriteBaseFromTable(copy.BeginBase(), table, {});
        ASSERT_EQ(copy.Header().baseKind, catalogue::recovery::BaseKind::Texts);
        file = copy.File();
    }
    for (const auto& [limit, expected] : {std::pair{96 * MiB, std::string("too large")},
                                          std::pair{1024 * MiB, "read " + std::to_string(Rows)}}) {
        SCOPED_TRACE(std::to_string(limit / MiB) + " MiB");
        const MemoryGroup group(limit);
        if (!group.Made()) {
            GTEST_SKIP() << "no memory control group can be made here";
        }
        const std::string report = testsupport::ReportFromChild([&]() -> std::string {
            if (!group.Join()) {
                return "could not join the group";
            }
            try {
                const catalogue::recovery::RecoveredWork work =
                    catalogue::recovery::ReadRecoveryCopy(file);
                return "read " + std::to_string(work.table.RowCount() - 1);
            } catch (const catalogue::recovery::CopyTooLarge&) {
                return "too large";
            }
        });
        EXPECT_EQ(report, expected);
    }
}

} // namespace
