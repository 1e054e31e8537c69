/*
 * Wraps the system calls that a recovery copy is built with. The creating functions throw through
 * ThrowSystemError; the others hand back an errno or a bool, so their caller decides what a
 * failure means. Reads and writes pass explicit offsets, so none of them depends on or moves the
 * descriptor's file position.
 */
#include "catalogue/recovery/copy_io.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "catalogue/error.h"
#include "catalogue/file/file_error.h"
#include "catalogue/recovery/checksum.h"

namespace catalogue::recovery::detail {

void ThrowSystemError(int errnum, const std::filesystem::path& file)
{
    catalogue::detail::ThrowFileError(catalogue::detail::SystemError(errnum), file);
}

namespace {

constexpr std::size_t CopyChunk = std::size_t{1} << 20;

} // namespace

void MakePrivateFolder(const std::filesystem::path& folder)
{
    std::filesystem::path made;
    // Each turn extends the path by one part, so a/b/c makes a, then a/b, then a/b/c. EEXIST is
    // passed over because the upper folders normally exist.
    for (const std::filesystem::path& part : folder) {
        made /= part;
        if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) {
            detail::ThrowSystemError(errno, made);
        }
    }
}

FileDescriptor CreatePrivateFile(const std::filesystem::path& file)
{
    // O_EXCL makes the open fail with EEXIST when the name is taken, even by a symbolic link, so
    // no existing file is opened or cut short.
    FileDescriptor fd(::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    // The umask can take bits away from the mode given to open; fchmod sets exactly 0600.
    if (fd.Get() < 0 || ::fchmod(fd.Get(), 0600) != 0) {
        detail::ThrowSystemError(errno, file);
    }
    return fd;
}

bool TryLock(int fd)
{
    // Only an interrupted call is tried again. A lock held elsewhere fails at once because of
    // LOCK_NB, and any other error also reads as not locked.
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

int WriteAllAt(int fd, std::string_view data, off_t offset)
{
    while (!data.empty()) {
        const ssize_t n = ::pwrite(fd, data.data(), data.size(), offset);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return errno;
        }
        if (n == 0) {
            return ENOSPC;
        }
        // A write may take only part of the data: if 4096 of 10000 bytes go out at offset 0, the
        // next turn writes 5904 at 4096.
        data.remove_prefix(static_cast<std::size_t>(n));
        offset += n;
    }
    return 0;
}

int CloneOrCopy(int from, int to)
{
    // Whatever the reason a clone is refused, the read and write loop below takes over; the
    // clone's errno is not reported.
    if (::ioctl(to, FICLONE, from) == 0) {
        return 0;
    }
    std::vector<char> buffer(CopyChunk);
    off_t offset = 0;
    while (true) {
        const ssize_t n = ::pread(from, buffer.data(), buffer.size(), offset);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A read of 0 bytes is the end of the file and counts as success.
        if (n <= 0) {
            return n < 0 ? errno : 0;
        }
        const std::string_view chunk(buffer.data(), static_cast<std::size_t>(n));
        if (const int error = WriteAllAt(to, chunk, offset); error != 0) {
            return error;
        }
        offset += n;
    }
}

int Crc32Of(int fd, std::uint32_t& crc)
{
    std::vector<char> buffer(CopyChunk);
    crc = 0;
    for (off_t offset = 0;;) {
        const ssize_t n = ::pread(fd, buffer.data(), buffer.size(), offset);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return n < 0 ? errno : 0;
        }
        // The checksum so far is passed back in, so the chunks add up to one CRC over the whole
        // file.
        crc = Crc32(std::string_view(buffer.data(), static_cast<std::size_t>(n)), crc);
        offset += n;
    }
}

int RoomFor(const std::filesystem::path& folder, std::uint64_t bytes)
{
    FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct statvfs st
    {};
    if (fd.Get() < 0) {
        return errno;
    }
    if (::fstatvfs(fd.Get(), &st) != 0 || st.f_frsize == 0) {
        return 0;
    }
    // f_bavail counts units of f_frsize bytes that an ordinary user may take: 256 units of 4096
    // give 1048576 bytes, which passes a request for 1048576 and refuses 1048577.
    const std::uint64_t free = static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
    return free < bytes ? ENOSPC : 0;
}

int SyncFolder(const std::filesystem::path& folder)
{
    FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() < 0 || ::fsync(fd.Get()) != 0) {
        return errno;
    }
    return 0;
}

} // namespace catalogue::recovery::detail
