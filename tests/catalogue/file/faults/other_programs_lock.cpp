#include "other_programs_lock.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace faults {

namespace {

constexpr char LockedByte = 'l';
constexpr char ReleaseByte = 'r';

// Takes `kind` of lock on the open file `fd` without waiting; false with errno set if it could not.
bool Take(int fd, LockKind kind)
{
    struct flock whole
    {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET; // from offset 0, l_len 0: the whole file
    switch (kind) {
    case LockKind::SharedFlock:
        return ::flock(fd, LOCK_SH | LOCK_NB) == 0;
    case LockKind::ExclusiveFlock:
        return ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    case LockKind::Posix:
        return ::fcntl(fd, F_SETLK, &whole) == 0;
    case LockKind::Ofd:
        return ::fcntl(fd, F_OFD_SETLK, &whole) == 0;
    case LockKind::Lease:
    case LockKind::YieldingLease:
        return ::fcntl(fd, F_SETLEASE, F_RDLCK) == 0;
    }
    errno = EINVAL;
    return false;
}

std::string Failed(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

// The child's part: takes the lock, says so over `channel` and holds it until the test sends
// the release byte (or its end of the channel goes away). Returns "released", or what failed.
std::string HoldLock(const std::filesystem::path& file, LockKind kind, int channel)
{
    // A lease's break is told by SIGIO. Blocked, it cannot end the child; a yielding lease
    // reads it from a signalfd beside the channel.
    sigset_t leaseBreak;
    sigemptyset(&leaseBreak);
    sigaddset(&leaseBreak, SIGIO);
    ::sigprocmask(SIG_BLOCK, &leaseBreak, nullptr);
    const int breaks = ::signalfd(-1, &leaseBreak, 0);
    if (breaks < 0) {
        return Failed("signalfd");
    }
    // A write lock needs the file open for writing; a lease, open for reading only.
    const bool writeLock = kind == LockKind::Posix || kind == LockKind::Ofd;
    const int fd = ::open(file.c_str(), writeLock ? O_RDWR : O_RDONLY);
    if (fd < 0) {
        return Failed("could not open " + file.string());
    }
    if (!Take(fd, kind)) {
        return Failed("could not lock " + file.string());
    }
    if (::send(channel, &LockedByte, 1, MSG_NOSIGNAL) != 1) {
        return Failed("could not tell the test");
    }
    pollfd waits[2] = {{channel, POLLIN, 0},
                       {kind == LockKind::YieldingLease ? breaks : -1, POLLIN, 0}};
    while (true) {
        if (::poll(waits, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return Failed("poll");
        }
        if ((waits[1].revents & POLLIN) != 0) {
            signalfd_siginfo info{};
            if (::read(breaks, &info, sizeof info) != sizeof info ||
                ::fcntl(fd, F_SETLEASE, F_UNLCK) != 0) {
                return Failed("could not give up the lease");
            }
            waits[1].fd = -1;
        }
        if (waits[0].revents != 0) {
            char byte = 0;
            return ::recv(channel, &byte, 1, 0) == 1 && byte == ReleaseByte
                       ? "released"
                       : "the test went away without releasing the lock";
        }
    }
}

} // namespace

OtherProgramsLock::OtherProgramsLock(const std::filesystem::path& file, LockKind kind)
{
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) {
        ADD_FAILURE() << Failed("socketpair");
        return;
    }
    holder_.emplace([&file, kind, ends] {
        ::close(ends[0]);
        return HoldLock(file, kind, ends[1]);
    });
    // Closed here before anything else is forked, so that the child's end goes when it ends.
    ::close(ends[1]);
    channel_ = ends[0];
    char byte = 0;
    if (::recv(channel_, &byte, 1, 0) != 1 || byte != LockedByte) {
        ADD_FAILURE() << "the other program holds no lock on " << file << ": " << holder_->Wait();
        ::close(std::exchange(channel_, -1));
    }
}

void OtherProgramsLock::Release()
{
    if (channel_ < 0) {
        return;
    }
    // A byte, not the end of the socket: children forked meanwhile hold the test's end too.
    EXPECT_EQ(::send(channel_, &ReleaseByte, 1, MSG_NOSIGNAL), 1) << std::strerror(errno);
    const std::string report = holder_->Wait();
    ::close(std::exchange(channel_, -1));
    EXPECT_EQ(report, "released") << "the other program failed while it held its lock";
}

} // namespace faults
