#pragma once

// Internal to the file layer: not part of the public interface.

#include <chrono>
#include <system_error>

#include "catalogue/progress.h"

namespace catalogue::detail {

// How long a save waits for another program's lock on the file before it gives up.
inline constexpr std::chrono::milliseconds LockWait{5000};

// Takes an exclusive advisory lock (flock) on the open file `fd`, waiting at most LockWait while
// another process holds one. Returns nothing once locked, and nothing on a file system without
// such locks either (the caller goes on unlocked, as nothing else there could lock either);
// FileFault::InUse when the wait ends with the lock still held elsewhere, FileFault::Stopped when
// `progress` asks to stop meanwhile. The file is not touched.
std::error_code LockExclusively(int fd, const Progress* progress);

} // namespace catalogue::detail
