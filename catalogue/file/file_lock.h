#pragma once

// Internal to the file layer: not part of the public interface.

#include <chrono>

#include "catalogue/progress.h"

namespace catalogue::detail {

// How long a save waits for another program's lock on the file before it gives up.
inline constexpr std::chrono::milliseconds LockWait{5000};

// Takes an exclusive advisory lock (flock) on the open file `fd`, waiting at most LockWait while
// another process holds one. Returns true once locked, false on a file system without such locks
// (the caller goes on unlocked, as nothing else there could lock either). Throws Error with
// FileInUseMessage when the wait ends with the lock still held elsewhere, and Cancelled when
// `progress` asks to stop meanwhile; the file is not touched.
bool LockExclusively(int fd, const Progress* progress);

} // namespace catalogue::detail
