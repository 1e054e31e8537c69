// A load under a memory control group's limit ends in "Out of memory." with the table as it was,
// instead of the kernel killing the program when the rows pass the limit. Run in a child moved
// into a control group of its own, where this machine lets the test make one.

#include <fstream>

#include <fcntl.h>
#include <unistd.h>

#include "fault_support.h"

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
{};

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

} // namespace
