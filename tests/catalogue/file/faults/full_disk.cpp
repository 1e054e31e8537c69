#include "full_disk.h"

#include <atomic>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

std::atomic<bool> diskFull{false};

struct HeldWrite
{
    dev_t dev = 0;
    ino_t ino = 0;
    off_t offset = 0;
    int heldFd = -1;
};
std::atomic<bool> holding{false};
HeldWrite held;

// Holds a write into the held file at or beyond its offset for good.
void HoldIfHeld(int fd, off_t offset)
{
    struct stat st
    {};
    if (holding && offset >= held.offset && ::fstat(fd, &st) == 0 && st.st_dev == held.dev &&
        st.st_ino == held.ino) {
        [[maybe_unused]] const ssize_t sent = ::syscall(SYS_write, held.heldFd, "h", 1);
        while (true) {
            ::pause();
        }
    }
}

} // namespace

void faults::HoldWritesInto(dev_t dev, ino_t ino, off_t offset, int heldFd)
{
    held = HeldWrite{dev, ino, offset, heldFd};
    holding = true;
}

void faults::FillTheDisk()
{
    diskFull = true;
}

namespace {

// The part of a write of `size` bytes at `offset` that the full disk takes: the bytes before
// the end of a regular file; -1 with ENOSPC when there are none.
ssize_t RoomFor(int fd, size_t size, off_t offset)
{
    struct stat st
    {};
    if (!diskFull || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        offset + static_cast<off_t>(size) <= st.st_size) {
        return static_cast<ssize_t>(size);
    }
    if (offset >= st.st_size) {
        errno = ENOSPC;
        return -1;
    }
    return static_cast<ssize_t>(st.st_size - offset);
}

} // namespace

// These definitions stand in for the C library's in every caller of the program, the data
// file code included; until FillTheDisk they pass each call straight to the kernel.
extern "C" ssize_t pwrite(int fd, const void* data, size_t size, off_t offset)
{
    HoldIfHeld(fd, offset);
    const ssize_t room = RoomFor(fd, size, offset);
    return room < 0 ? room : ::syscall(SYS_pwrite64, fd, data, static_cast<size_t>(room), offset);
}

extern "C" ssize_t write(int fd, const void* data, size_t size)
{
    const off_t offset = ::lseek(fd, 0, SEEK_CUR);
    const ssize_t room = offset < 0 ? static_cast<ssize_t>(size) : RoomFor(fd, size, offset);
    return room < 0 ? room : ::syscall(SYS_write, fd, data, static_cast<size_t>(room));
}

extern "C" int fallocate(int fd, int mode, off_t offset, off_t length)
{
    if (diskFull) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_fallocate, fd, mode, offset, length));
}
