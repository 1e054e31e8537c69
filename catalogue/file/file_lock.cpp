#include "catalogue/file/file_lock.h"

#include <cerrno>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>

#include "catalogue/file/file_error.h"

namespace catalogue::detail {

namespace {

// Often enough that a lock given up is taken at once, seldom enough to cost nothing.
constexpr std::chrono::milliseconds LockPoll{20};

enum class Attempt
{
    Taken,      // locked, or no such lock on this file system
    HeldByOther // try again later
};

Attempt TryFlock(int fd)
{
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EINTR) {
            return errno == EWOULDBLOCK ? Attempt::HeldByOther : Attempt::Taken;
        }
    }
    return Attempt::Taken;
}

Attempt TryRecordLock(int fd)
{
#ifdef F_OFD_SETLK
    struct flock whole
    {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET; // from offset 0, l_len 0: the whole file, however long it grows
    while (::fcntl(fd, F_OFD_SETLK, &whole) != 0) {
        if (errno != EINTR) {
            // EINVAL: a kernel without OFD locks; ENOLCK: a file system without record locks.
            return errno == EAGAIN || errno == EACCES ? Attempt::HeldByOther : Attempt::Taken;
        }
    }
#else
    (void)fd;
#endif
    return Attempt::Taken;
}

} // namespace

std::error_code PauseUntilRetry(const Progress* progress, LockDeadline deadline)
{
    if (progress != nullptr && progress->StopRequested()) {
        return FileFault::Stopped;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
        return FileFault::InUse;
    }
    std::this_thread::sleep_for(LockPoll);
    return {};
}

std::error_code LockExclusively(int fd, const Progress* progress, LockDeadline deadline)
{
    // Blocking locks cannot be given a deadline, so non-blocking ones are tried until then. The
    // flock, once taken, is kept while the record lock is waited for.
    bool flocked = false;
    while (true) {
        flocked = flocked || TryFlock(fd) == Attempt::Taken;
        if (flocked && TryRecordLock(fd) == Attempt::Taken) {
            return {};
        }
        if (const std::error_code err = PauseUntilRetry(progress, deadline)) {
            return err;
        }
    }
}

std::error_code LockExclusively(int fd, const Progress* progress)
{
    return LockExclusively(fd, progress, std::chrono::steady_clock::now() + LockWait);
}

} // namespace catalogue::detail
