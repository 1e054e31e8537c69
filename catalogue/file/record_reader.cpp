#include "catalogue/file/record_reader.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string>
#include <string_view>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "catalogue/error.h"

namespace catalogue::detail {

namespace {

// About 1 MB: large reads, in a block that stays in the processor's cache.
constexpr std::size_t RecordsPerRead = 10000;

// A table's row count is an int that must also hold the header row and a short tail's row.
constexpr std::uint64_t MostRecords = static_cast<std::uint64_t>(INT_MAX - 2);

} // namespace

RecordReader::RecordReader(const std::filesystem::path& file, NoDataFile noDataFile) : file_(file)
{
    // What names no data file reads as empty, or fails before anything is read.
    const auto noData = [noDataFile](std::string_view message) {
        if (noDataFile == NoDataFile::Fails) {
            throw OpenError(std::string(message));
        }
    };
    if (file.empty()) {
        noData(InvalidFilenameMessage);
        return;
    }
    // Only a regular file is read. Anything else is refused before it is opened, since
    // opening a device can have effects of its own; O_NONBLOCK keeps a FIFO put in the file's
    // place meanwhile from hanging the open (regular files ignore the flag), and the type is
    // checked again on what was opened.
    struct stat st
    {};
    const bool named = ::stat(file.c_str(), &st) == 0;
    if (!named && noDataFile == NoDataFile::ReadsAsEmpty) {
        return;
    }
    if (named && !S_ISREG(st.st_mode)) {
        noData(AccessDeniedMessage);
        return;
    }
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.Get() < 0) {
        ThrowOpenError(errno, file);
    }
    if (::fstat(fd.Get(), &st) != 0) {
        ThrowOpenError(errno, file);
    }
    if (!S_ISREG(st.st_mode)) {
        noData(AccessDeniedMessage);
        return;
    }
    if (static_cast<std::uint64_t>(st.st_size) / RecordSize > MostRecords) {
        throw OpenError(std::string(OutOfMemoryMessage));
    }
    fd_ = std::move(fd);
    size_ = static_cast<std::uint64_t>(st.st_size);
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
