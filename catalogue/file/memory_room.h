#pragma once

// Public edge of the file layer: the memory a step may still take.

#include <cstdint>

namespace catalogue {

// What every step that makes room asks beyond its own need: the stack, the small allocations
// around it, and what the windows draw with meanwhile.
inline constexpr std::uint64_t MemoryHeadroom = std::uint64_t{16} << 20;

// The memory this process may still come to use, in bytes: the least of
// - what its memory control group allows beyond what it uses, on every level up to the root
//   (cgroup v2 memory.max less memory.current, v1 memory.limit_in_bytes less
//   memory.usage_in_bytes), the clean file cache in that usage (active and inactive file pages
//   less the dirty ones and those under writeback, from memory.stat) counted as free, since the
//   kernel takes it back before it kills, where a limit is set: the kernel kills a process that
//   goes past it instead of failing an allocation;
// - the system's MemAvailable;
// - its address space limit (RLIMIT_AS) less the address space it has mapped;
// the first two less what is set aside (MemorySetAside), which they do not see. What the
// process already holds is in each figure. UINT64_MAX when none of them is known. Reads /proc
// and the cgroup files; changes nothing.
std::uint64_t MemoryRoom();

// Throws OutOfMemoryBeforeChange (an OpenError) when `bytes` and MemoryHeadroom are more than
// MemoryRoom(): called before a step makes room, while nothing has been changed yet.
void RequireMemory(std::uint64_t bytes);

// Memory held for later and not touched (a reserve allocated and never written): the cgroup
// and MemAvailable count only the pages written, so while it lives MemoryRoom leaves it out
// of theirs, and every step's check counts it beside its own need. Any thread.
class MemorySetAside
{
public:
    explicit MemorySetAside(std::uint64_t bytes);
    ~MemorySetAside();
    MemorySetAside(const MemorySetAside&) = delete;
    MemorySetAside& operator=(const MemorySetAside&) = delete;

private:
    std::uint64_t bytes_;
};

// For tests: from now on the cgroup's and MemAvailable's figure is `bytes` (set aside memory
// still taken from it, the address space left out); UINT64_MAX measures them again.
void MeasureMemoryRoomAsForTests(std::uint64_t bytes);

} // namespace catalogue
