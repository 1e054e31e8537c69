#pragma once

// For tests that run an operation under a capped address space.

#include <cstdint>
#include <cstdio>

#include <unistd.h>

// AddressSanitizer's shadow memory cannot live under such a cap; those tests skip themselves.
#if defined(__SANITIZE_ADDRESS__)
#define KLOVERIN_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KLOVERIN_ADDRESS_SANITIZER 1
#endif
#endif

// Nor ThreadSanitizer's, several times what the program itself touches.
#if defined(__SANITIZE_THREAD__)
#define KLOVERIN_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KLOVERIN_THREAD_SANITIZER 1
#endif
#endif

namespace testsupport {

// The address space this process has mapped now, in bytes; 0 where it cannot be read.
inline std::uint64_t MappedBytes()
{
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    unsigned long long pages = 0;
    if (statm != nullptr) {
        if (std::fscanf(statm, "%llu", &pages) != 1) {
            pages = 0;
        }
        std::fclose(statm);
    }
    return pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

} // namespace testsupport
