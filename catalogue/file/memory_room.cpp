#include "catalogue/file/memory_room.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include <sys/resource.h>
#include <unistd.h>

#include "catalogue/file/file_error.h"

namespace catalogue {

namespace {

constexpr std::uint64_t Unknown = std::numeric_limits<std::uint64_t>::max();

// The number a cgroup or /proc file starts with; nothing for "max", an absent or unreadable
// file.
std::optional<std::uint64_t> NumberIn(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::uint64_t value = 0;
    if (in >> value) {
        return value;
    }
    return std::nullopt;
}

// The named figures of a cgroup's memory.stat; a figure absent stays 0.
std::uint64_t StatFigures(const std::filesystem::path& file,
                          std::initializer_list<std::string_view> add,
                          std::initializer_list<std::string_view> subtract)
{
    std::ifstream in(file);
    std::uint64_t plus = 0;
    std::uint64_t minus = 0;
    std::string name;
    std::uint64_t value = 0;
    while (in >> name >> value) {
        if (std::find(add.begin(), add.end(), name) != add.end()) {
            plus += value;
        } else if (std::find(subtract.begin(), subtract.end(), name) != subtract.end()) {
            minus += value;
        }
    }
    return plus > minus ? plus - minus : 0;
}

// The names a cgroup's files have in one version of the interface.
struct GroupFiles
{
    const char* limit;
    const char* usage;
    // The clean file cache the kernel takes back before it kills (the usage counts it), as
    // memory.stat names it for the group and the groups below it. Not v1's total_cache, which
    // counts shared memory (tmpfs) too, which cannot be taken back.
    std::initializer_list<std::string_view> cache;
    std::initializer_list<std::string_view> dirty;
};

const GroupFiles V1Files{"memory.limit_in_bytes",
                         "memory.usage_in_bytes",
                         {"total_active_file", "total_inactive_file"},
                         {"total_dirty", "total_writeback"}};
const GroupFiles V2Files{"memory.max",
                         "memory.current",
                         {"active_file", "inactive_file"},
                         {"file_dirty", "file_writeback"}};

// What a control group and the groups above it, up to the mount point `root`, leave: for each
// level with a limit, the limit less the usage, plus the clean file cache in that usage.
std::uint64_t GroupRoom(const std::filesystem::path& root, const std::string& group,
                        const GroupFiles& files)
{
    std::uint64_t room = Unknown;
    std::filesystem::path level = root / std::filesystem::path(group).relative_path();
    // A group path of another namespace than the mount's: the mount's own root is this
    // process's group.
    std::error_code error;
    if (!std::filesystem::exists(level / files.limit, error)) {
        level = root;
    }
    while (true) {
        const std::optional<std::uint64_t> limit = NumberIn(level / files.limit);
        const std::optional<std::uint64_t> usage = NumberIn(level / files.usage);
        // cgroup v1 writes "no limit" as a huge number near 2^63.
        if (limit && usage && *limit < (std::uint64_t{1} << 62)) {
            const std::uint64_t cache =
                std::min(*usage, StatFigures(level / "memory.stat", files.cache, files.dirty));
            const std::uint64_t used = *usage - cache;
            room = std::min(room, *limit > used ? *limit - used : 0);
        }
        if (level == root || !level.has_relative_path() || level.parent_path() == level) {
            break;
        }
        level = level.parent_path();
    }
    return room;
}

// The memory cgroups of this process: cgroup v2 ("0::/path") and the v1 memory controller
// ("N:memory:/path"), each where it is mounted.
std::uint64_t CgroupRoom()
{
    std::string v2Group;
    std::string v1Group;
    std::ifstream groups("/proc/self/cgroup");
    for (std::string line; std::getline(groups, line);) {
        const std::size_t first = line.find(':');
        const std::size_t second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos) {
            continue;
        }
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        if (line.compare(0, first, "0") == 0 && controllers.empty()) {
            v2Group = path;
        }
        std::istringstream list(controllers);
        for (std::string name; std::getline(list, name, ',');) {
            if (name == "memory") {
                v1Group = path;
            }
        }
    }
    std::uint64_t room = Unknown;
    std::ifstream mounts("/proc/self/mounts");
    for (std::string device, point, type, options, rest;
         mounts >> device >> point >> type >> options && std::getline(mounts, rest);) {
        if (type == "cgroup2" && !v2Group.empty()) {
            room = std::min(room, GroupRoom(point, v2Group, V2Files));
        } else if (type == "cgroup" && !v1Group.empty() &&
                   ("," + options + ",").find(",memory,") != std::string::npos) {
            room = std::min(room, GroupRoom(point, v1Group, V1Files));
        }
    }
    return room;
}

std::uint64_t AvailableRoom()
{
    std::ifstream info("/proc/meminfo");
    for (std::string name, unit; info >> name;) {
        std::uint64_t kilobytes = 0;
        if (!(info >> kilobytes >> unit)) {
            break;
        }
        if (name == "MemAvailable:") {
            return kilobytes * 1024;
        }
    }
    return Unknown;
}

std::uint64_t AddressSpaceRoom()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return Unknown;
    }
    const std::optional<std::uint64_t> pages = NumberIn("/proc/self/statm");
    const std::uint64_t mapped =
        pages ? *pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE)) : 0;
    return limit.rlim_cur > mapped ? limit.rlim_cur - mapped : 0;
}

// Memory set aside and not yet touched, which the cgroup's usage and MemAvailable do not see.
std::atomic<std::uint64_t> setAside{0};
// The figure a test puts in place of the cgroup's and MemAvailable.
std::atomic<std::uint64_t> measuredForTests{Unknown};

std::uint64_t Less(std::uint64_t room, std::uint64_t bytes)
{
    return room == Unknown ? room : (room > bytes ? room - bytes : 0);
}

} // namespace

MemorySetAside::MemorySetAside(std::uint64_t bytes) : bytes_(bytes)
{
    setAside += bytes_;
}

MemorySetAside::~MemorySetAside()
{
    setAside -= bytes_;
}

std::uint64_t MemoryRoom()
{
    const std::uint64_t measured = measuredForTests.load();
    const std::uint64_t unseen = setAside.load();
    if (measured != Unknown) {
        return Less(measured, unseen);
    }
    // The address space counts a block once it is mapped, touched or not.
    return std::min(
        {Less(CgroupRoom(), unseen), Less(AvailableRoom(), unseen), AddressSpaceRoom()});
}

void MeasureMemoryRoomAsForTests(std::uint64_t bytes)
{
    measuredForTests = bytes;
}

void RequireMemory(std::uint64_t bytes)
{
    if (bytes > Unknown - MemoryHeadroom || bytes + MemoryHeadroom > MemoryRoom()) {
        detail::ThrowOpenError(detail::FileFault::OutOfMemory, {});
    }
}

} // namespace catalogue
