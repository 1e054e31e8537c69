#include "catalogue/file/memory_room.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>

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

// What a control group and the groups above it, up to the mount point `root`, leave: for each
// level with a limit, the limit less the usage.
std::uint64_t GroupRoom(const std::filesystem::path& root, const std::string& group,
                        const char* limitFile, const char* usageFile)
{
    std::uint64_t room = Unknown;
    std::filesystem::path level = root / std::filesystem::path(group).relative_path();
    // A group path of another namespace than the mount's: the mount's own root is this
    // process's group.
    std::error_code error;
    if (!std::filesystem::exists(level / limitFile, error)) {
        level = root;
    }
    while (true) {
        const std::optional<std::uint64_t> limit = NumberIn(level / limitFile);
        const std::optional<std::uint64_t> usage = NumberIn(level / usageFile);
        // cgroup v1 writes "no limit" as a huge number near 2^63.
        if (limit && usage && *limit < (std::uint64_t{1} << 62)) {
            room = std::min(room, *limit > *usage ? *limit - *usage : 0);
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
            room = std::min(room, GroupRoom(point, v2Group, "memory.max", "memory.current"));
        } else if (type == "cgroup" && !v1Group.empty() &&
                   ("," + options + ",").find(",memory,") != std::string::npos) {
            room = std::min(
                room, GroupRoom(point, v1Group, "memory.limit_in_bytes", "memory.usage_in_bytes"));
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

} // namespace

std::uint64_t MemoryRoom()
{
    return std::min({CgroupRoom(), AvailableRoom(), AddressSpaceRoom()});
}

void RequireMemory(std::uint64_t bytes)
{
    if (bytes > MemoryRoom()) {
        detail::ThrowOpenError(detail::FileFault::OutOfMemory, {});
    }
}

} // namespace catalogue
