#include "catalogue/file/file_lock.h"

#include <cerrno>
#include <string>
#include <thread>

#include <sys/file.h>

#include "catalogue/error.h"

namespace catalogue::detail {

namespace {

// Often enough that a lock given up is taken at once, seldom enough to cost nothing.
constexpr std::chrono::milliseconds LockPoll{20};

} // namespace

bool LockExclusively(int fd, const Progress* progress)
{
    // A blocking flock cannot be given a deadline, so a non-blocking one is tried until then.
    const auto deadline = std::chrono::steady_clock::now() + LockWait;
    while (true) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            return true;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EWOULDBLOCK) {
            return false;
        }
        ThrowIfStopRequested(progress);
        if (std::chrono::steady_clock::now() >= deadline) {
            throw Error(std::string(FileInUseMessage));
        }
        std::this_thread::sleep_for(LockPoll);
    }
}

} // namespace catalogue::detail
