#pragma once

// Public edge of the file layer: the memory a load may still take.

#include <cstdint>

namespace catalogue {

// The memory this process may still come to use, in bytes: the least of
// - what its memory control group allows beyond what it uses, on every level up to the root
//   (cgroup v2 memory.max less memory.current, v1 memory.limit_in_bytes less
//   memory.usage_in_bytes), where a limit is set: the kernel kills a process that goes past it
//   instead of failing an allocation;
// - the system's MemAvailable;
// - its address space limit (RLIMIT_AS) less the address space it has mapped.
// UINT64_MAX when none of them is known. Reads /proc and the cgroup files; changes nothing.
std::uint64_t MemoryRoom();

// Throws OpenError with "Out of memory" when `bytes` is more than MemoryRoom(): called before
// an operation makes room for a file's content, while nothing has been changed yet.
void RequireMemory(std::uint64_t bytes);

} // namespace catalogue
