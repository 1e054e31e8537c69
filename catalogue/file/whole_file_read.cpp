#include "catalogue/file/whole_file_read.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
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
constexpr std::size_t HugePage = std::size_t{2} << 20;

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

void FileBytes::Free::operator()(char* at) const noexcept
{
    std::free(at);
}

FileBytes ReadWholeFile(const std::filesystem::path& file, Progress* progress,
                        const PartRunner& runParts)
{
    ThrowIfStopRequested(progress);
    FileDescriptor fd;
    std::uint64_t size = 0;
    if (const std::error_code err = OpenRegularFile(file, fd, size)) {
        detail::ThrowOpenError(err, file);
    }
    RequireMemory(size);
    FileBytes bytes;
    if (size == 0) {
        return bytes;
    }
    // In whole huge pages, so that the read's first writes take one fault every 2 MB.
    const std::size_t rounded = (size + HugePage - 1) / HugePage * HugePage;
    bytes.bytes_.reset(static_cast<char*>(std::aligned_alloc(HugePage, rounded)));
    if (!bytes.bytes_) {
        throw std::bad_alloc();
    }
    // Only advice: without huge pages the block works the same, page by page.
    ::madvise(bytes.bytes_.get(), rounded, MADV_HUGEPAGE);

    // Block by block at its own offset, each to its end or to the end of the file.
    const std::size_t blocks = static_cast<std::size_t>((size + BytesPerRead - 1) / BytesPerRead);
    std::vector<std::size_t> got(blocks, 0);
    const auto readBlock = [&](std::size_t block) {
        ThrowIfStopRequested(progress);
        const std::uint64_t offset = block * BytesPerRead;
        const std::size_t wanted = std::min<std::uint64_t>(BytesPerRead, size - offset);
        while (got[block] < wanted) {
            const ssize_t n = ::pread(fd.Get(), bytes.bytes_.get() + offset + got[block],
                                      wanted - got[block], static_cast<off_t>(offset + got[block]));
            if (n < 0) {
                if (errno == EINTR) {
                    continue;
                }
                detail::ThrowFileError(SystemError(errno), file);
            }
            if (n == 0) {
                break;
            }
            got[block] += static_cast<std::size_t>(n);
            if (progress != nullptr) {
                progress->Advance(static_cast<std::uint64_t>(n));
            }
        }
    };
    if (runParts) {
        runParts(blocks, readBlock);
    } else {
        for (std::size_t block = 0; block < blocks; ++block) {
            readBlock(block);
        }
    }
    ThrowIfStopRequested(progress);
    // A file that shrank meanwhile ends at the first block that came back short.
    for (std::size_t block = 0; block < blocks; ++block) {
        bytes.size_ += got[block];
        if (got[block] < BytesPerRead) {
            break;
        }
    }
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
