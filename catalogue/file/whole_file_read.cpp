#include "catalogue/file/whole_file_read.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "catalogue/file/file_descriptor.h"
#include "catalogue/file/file_error.h"
#include "catalogue/file/memory_room.h"

namespace catalogue {
namespace {

using detail::FileDescriptor;
using detail::FileFault;
using detail::SystemError;

// Between two looks at a stop request: a few milliseconds of reading from the page cache.
constexpr std::size_t BytesPerRead = std::size_t{8} << 20;

std::error_code OpenRegularFile(const std::filesystem::path& file, FileDescriptor& fd,
                                std::uint64_t& size)
{
    if (file.empty()) {
        return FileFault::InvalidName;
    }
    // A device is never opened (opening one can have effects of its own); O_NONBLOCK keeps a
    // FIFO put in the file's place meanwhile from hanging the open, and the type is checked
    // again on what was opened.
    struct stat st
    {};
    if (::stat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        return FileFault::AccessDenied;
    }
    FileDescriptor opened(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (opened.Get() < 0 || ::fstat(opened.Get(), &st) != 0) {
        return SystemError(errno);
    }
    if (!S_ISREG(st.st_mode)) {
        return FileFault::AccessDenied;
    }
    fd = std::move(opened);
    size = static_cast<std::uint64_t>(st.st_size);
    return {};
}

} // namespace

std::string ReadWholeFile(const std::filesystem::path& file, Progress* progress)
{
    ThrowIfStopRequested(progress);
    FileDescriptor fd;
    std::uint64_t size = 0;
    if (const std::error_code err = OpenRegularFile(file, fd, size)) {
        detail::ThrowOpenError(err, file);
    }
    RequireMemory(size);
    std::string bytes;
    bytes.resize(static_cast<std::size_t>(size));
    std::size_t got = 0;
    while (true) {
        ThrowIfStopRequested(progress);
        if (got == bytes.size()) {
            // One byte more than the size said tells a file that grew meanwhile; it is then
            // read on to its end.
            bytes.resize(got + std::max<std::size_t>(1, std::min(got, BytesPerRead)));
        }
        const std::size_t wanted = std::min(BytesPerRead, bytes.size() - got);
        const ssize_t n = ::read(fd.Get(), bytes.data() + got, wanted);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            detail::ThrowFileError(SystemError(errno), file);
        }
        if (n == 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
        if (progress != nullptr) {
            progress->Advance(static_cast<std::uint64_t>(n));
        }
    }
    bytes.resize(got);
    return bytes;
}

std::uint64_t FileSizeOrZero(const std::filesystem::path& file) noexcept
{
    struct stat st
    {};
    if (file.empty() || ::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return 0;
    }
    return static_cast<std::uint64_t>(st.st_size);
}

} // namespace catalogue
