#include "catalogue/file/record_reader.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "catalogue/error.h"

namespace catalogue::detail {

namespace {

// About 1 MB: large reads, in a block that stays in the processor's cache.
constexpr std::size_t RecordsPerRead = 10000;

} // namespace

RecordReader::RecordReader(const std::filesystem::path& file) : file_(file)
{
    if (file.empty()) {
        throw Error(std::string(InvalidFilenameMessage));
    }
    // Only a regular file is read. Anything else is refused before it is opened, since
    // opening a device can have effects of its own; O_NONBLOCK keeps a FIFO put in the file's
    // place meanwhile from hanging the open (regular files ignore the flag).
    struct stat st
    {};
    if (::stat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        throw Error(std::string(AccessDeniedMessage));
    }
    fd_ = FileDescriptor(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd_.Get() < 0) {
        ThrowFileError(errno, file);
    }
    if (::fstat(fd_.Get(), &st) != 0) {
        ThrowFileError(errno, file);
    }
    if (!S_ISREG(st.st_mode)) {
        throw Error(std::string(AccessDeniedMessage));
    }
    size_ = static_cast<std::uint64_t>(st.st_size);
    if (CompleteRecords() > static_cast<std::uint64_t>(INT_MAX - 2)) {
        ThrowFileError(EOVERFLOW, file);
    }
}

std::span<const char> RecordReader::NextBlock(bool& shortRead)
{
    shortRead = false;
    const std::uint64_t left = CompleteRecords() - done_;
    if (left == 0) {
        return {};
    }
    const std::size_t records =
        static_cast<std::size_t>(std::min<std::uint64_t>(left, RecordsPerRead));
    if (!buffer_) {
        buffer_ = std::make_unique_for_overwrite<char[]>(RecordsPerRead * RecordSize);
    }
    const std::size_t wanted = records * RecordSize;
    std::size_t got = 0;
    while (got < wanted) {
        const ssize_t n = ::read(fd_.Get(), buffer_.get() + got, wanted - got);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            ThrowFileError(errno, file_);
        }
        if (n == 0) {
            shortRead = true;
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    const std::size_t complete = got / RecordSize;
    done_ += complete;
    return {buffer_.get(), complete * RecordSize};
}

} // namespace catalogue::detail
