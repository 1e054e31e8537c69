/*
 * Rewrites an open file in place, in two steps that need the same `content` and `former`:
 * GrowFirst writes what lies beyond the former end, then OverwriteGrown writes the rest from
 * offset 0. Neither hands a Progress to WriteAllAt, so a stop is not heard during them.
 */
#include "catalogue/file/overwrite.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include "catalogue/file/file_error.h"

namespace catalogue::detail {

std::error_code StopAsked(const Progress* progress)
{
    return progress != nullptr && progress->StopRequested() ? FileFault::Stopped
                                                            : std::error_code();
}

std::error_code WriteAllAt(int fd, std::string_view data, off_t offset, Progress* progress)
{
    while (!data.empty()) {
        if (const std::error_code stop = StopAsked(progress)) {
            return stop;
        }
        const ssize_t n = ::pwrite(fd, data.data(), std::min(data.size(), WriteChunk), offset);
        if (n < 0) {
            if (errno == EINTR) {
                // Nothing was written, so the same chunk is tried again, after another look at the
                // stop.
                continue;
            }
            return SystemError(errno);
        }
        if (n == 0) {
            // Without this a write that takes nothing would repeat forever.
            return SystemError(ENOSPC);
        }
        data.remove_prefix(static_cast<std::size_t>(n));
        offset += n;
        if (progress != nullptr) {
            progress->Advance(static_cast<std::uint64_t>(n));
        }
    }
    return {};
}

std::error_code GrowFirst(int fd, std::string_view content, std::size_t former)
{
    rlimit limit{};
    // Checked beforehand because a write starting at the limit raises SIGXFSZ, which by default
    // ends the process.
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        content.size() > limit.rlim_cur) {
        return SystemError(EFBIG);
    }
    if (content.size() <= former) {
        return {};
    }
    std::error_code err;
#ifdef __linux__
    if (::fallocate(fd, 0, 0, static_cast<off_t>(content.size())) != 0 && errno != EOPNOTSUPP &&
        errno != ENOSYS) {
        err = SystemError(errno);
    }
#endif
    if (!err) {
        // With 100 former bytes and 250 of content, this writes 150 bytes at offset 100.
        err = WriteAllAt(fd, content.substr(former), static_cast<off_t>(former));
    }
    if (err) {
        // The result is dropped so that the caller gets the first failure.
        [[maybe_unused]] const int ignored = ::ftruncate(fd, static_cast<off_t>(former));
    }
    return err;
}

std::error_code OverwriteGrown(int fd, std::string_view content, std::size_t former)
{
    // Content of 60 bytes over 100 is written whole, then the file is cut to 60.
    std::error_code err = WriteAllAt(fd, content.substr(0, std::min(former, content.size())), 0);
    if (!err && content.size() < former &&
        ::ftruncate(fd, static_cast<off_t>(content.size())) != 0) {
        err = SystemError(errno);
    }
    if (!err && ::fsync(fd) != 0) {
        err = SystemError(errno);
    }
    return err;
}

} // namespace catalogue::detail
