#include "catalogue/file/file_lock.h"

#include <cerrno>
#include <thread>

#include <sys/file.h>

#include "catalogue/file/file_error.h"

namespace catalogue::detail {

namespace {

// Often enough that a lock given up is taken at once, seldom enough to cost nothing.
constexpr std::chrono::milliseconds LockPoll{20};

} // namespace

std::error_code LockExclusively(int fd, const Progress* progress)
{
    // A blocking flock cannot be given a deadline, so a non-blocking one is tried until then.
    const auto deadline = std::chrono::steady_clock::now() + LockWait;
    while (true) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            return {};
        }
        const int err = errno;
        if (err == EINTR) {
            continue;
        }
        if (err != EWOULDBLOCK) {
            return {}; // no such locks here
        }
        if (progress != nullptr && progress->StopRequested()) {
            return FileFault::Stopped;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return FileFault::InUse;
        }
        std::this_thread::sleep_for(LockPoll);
    }
}

} // namespace catalogue::detail
