#pragma once

// Internal to the file layer: not part of the public interface.

#include <chrono>
#include <system_error>

#include "catalogue/progress.h"

namespace catalogue::detail {

// How long a save waits for another program's lock on the file before it gives up.
inline constexpr std::chrono::milliseconds LockWait{5000};

using LockDeadline = std::chrono::steady_clock::time_point;

// Takes on the open file `fd` (open for writing) the lock every save takes: an exclusive flock,
// which older copies of the program know alone, and an open-file-description write lock
// (F_OFD_SETLK) on the whole file, which meets other programs' POSIX (fcntl, lockf) and OFD
// locks alike and, unlike a POSIX lock of its own, is not dropped when the process closes
// another descriptor of the file. Waits until `deadline` while another process holds a lock
// that conflicts. Returns nothing once locked, and nothing for a kind of lock the file system
// does not hold either (the caller goes on without it, as nothing else there could take it);
// FileFault::InUse when the deadline passes with a lock still held elsewhere,
// FileFault::Stopped when `progress` asks to stop meanwhile. The file is not touched.
std::error_code LockExclusively(int fd, const Progress* progress, LockDeadline deadline);

// LockExclusively with a wait of LockWait from now.
std::error_code LockExclusively(int fd, const Progress* progress);

// One pause of a wait for another program until `deadline`: FileFault::Stopped when `progress`
// asks to stop, FileFault::InUse once the deadline has passed, else nothing after a short sleep.
std::error_code PauseUntilRetry(const Progress* progress, LockDeadline deadline);

} // namespace catalogue::detail
