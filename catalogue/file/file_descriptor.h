#pragma once

// Internal to the file layer: not part of the public interface.

#include <cerrno>
#include <utility>

#include <unistd.h>

namespace catalogue::detail {

// An open file descriptor, closed on scope exit; Close() closes it early and reports how.
class FileDescriptor
{
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        std::swap(fd_, other.fd_);
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const { return fd_; }

    // Closes now; returns 0 or the errno of a failing close() (a write error that only the
    // close reports). Linux releases the descriptor even when close() reports EINTR, so it is
    // never retried.
    int Close() { return ::close(std::exchange(fd_, -1)) == 0 ? 0 : errno; }

private:
    int fd_;
};

} // namespace catalogue::detail
