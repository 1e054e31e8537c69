#include "catalogue/file/record_reader.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "catalogue/file/file_error.h"
#include "catalogue/file/redo_copy.h"

namespace catalogue::detail {

namespace {

// About 1 MB: large reads, in a block that stays in the processor's cache.
constexpr std::size_t RecordsPerRead = 10000;

// A table's row count is an int that must also hold the header row and a short tail's row.
constexpr std::uint64_t MostRecords = static_cast<std::uint64_t>(INT_MAX - 2);

// Opens `file` into `fd` and tells its `size`. What names no data file reads as empty (`fd` left
// closed) or fails, as `noDataFile` says.
std::error_code OpenDataFile(const std::filesystem::path& file, RecordReader::NoDataFile noDataFile,
                             FileDescriptor& fd, std::uint64_t& size)
{
    const bool fails = noDataFile == RecordReader::NoDataFile::Fails;
    if (file.empty()) {
        return fails ? FileFault::InvalidName : std::error_code();
    }
    // Only a regular file is read. Anything else is refused before it is opened, since
    // opening a device can have effects of its own; O_NONBLOCK keeps a FIFO put in the file's
    // place meanwhile from hanging the open (regular files ignore the flag), and the type is
    // checked again on what was opened.
    struct stat st
    {};
    const bool named = ::stat(file.c_str(), &st) == 0;
    if (!named && !fails) {
        return {};
    }
    if (named && !S_ISREG(st.st_mode)) {
        return fails ? FileFault::AccessDenied : std::error_code();
    }
    FileDescriptor opened(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (opened.Get() < 0 || ::fstat(opened.Get(), &st) != 0) {
        return SystemError(errno);
    }
    if (!S_ISREG(st.st_mode)) {
        return fails ? FileFault::AccessDenied : std::error_code();
    }
    if (static_cast<std::uint64_t>(st.st_size) / RecordSize > MostRecords) {
        return FileFault::OutOfMemory;
    }
    fd = std::move(opened);
    size = static_cast<std::uint64_t>(st.st_size);
    return {};
}

// Reads up to `wanted` bytes into `buffer`, fewer only where the file ends; `got` says how many.
std::error_code ReadFully(int fd, char* buffer, std::size_t wanted, std::size_t& got)
{
    got = 0;
    while (got < wanted) {
        const ssize_t n = ::read(fd, buffer + got, wanted - got);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return SystemError(errno);
        }
        if (n == 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    return {};
}

// The size of the redo copy `fd`, read in place of the file.
std::error_code RedoCopySize(int fd, std::uint64_t& size)
{
    struct stat st
    {};
    if (::fstat(fd, &st) != 0) {
        return SystemError(errno);
    }
    if (static_cast<std::uint64_t>(st.st_size) / RecordSize > MostRecords) {
        return FileFault::OutOfMemory;
    }
    size = static_cast<std::uint64_t>(st.st_size);
    return {};
}

} // namespace

RecordReader::RecordReader(const std::filesystem::path& file, NoDataFile noDataFile,
                           InterruptedSave interruptedSave)
    : file_(file)
{
    if (!file.empty()) {
        FinishInterruptedRewrite(file, interruptedSave == InterruptedSave::Finish, fd_,
                                 finishedInterruptedSave_);
    }
    readsRedoCopy_ = fd_.Get() >= 0;
    std::error_code err = readsRedoCopy_ ? RedoCopySize(fd_.Get(), size_)
                                         : OpenDataFile(file, noDataFile, fd_, size_);
    if (!err && fd_.Get() >= 0 && size_ == 0) {
        err = ReadWhatASizeOfNoneHolds();
    }
    if (err) {
        ThrowOpenError(err, file);
    }
}

std::error_code RecordReader::ReadWhatASizeOfNoneHolds()
{
    // A file whose size reads 0 may still have content (a /proc or /sys file): the size that
    // counts is what is read. Such files are small; one that reads on past what a table holds
    // is refused as too large.
    constexpr std::size_t Chunk = std::size_t{1} << 16;
    for (;;) {
        const std::size_t at = held_.size();
        held_.resize(at + Chunk);
        std::size_t got = 0;
        if (const std::error_code err = ReadFully(fd_.Get(), held_.data() + at, Chunk, got)) {
            return err;
        }
        held_.resize(at + got);
        if (got < Chunk) {
            break;
        }
        if (held_.size() / RecordSize > MostRecords) {
            return FileFault::OutOfMemory;
        }
    }
    size_ = held_.size();
    return {};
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
    if (!held_.empty()) {
        // Read whole already (ReadWhatASizeOfNoneHolds).
        const std::span<const char> block(held_.data() + done_ * RecordSize, records * RecordSize);
        done_ += records;
        return block;
    }
    if (!buffer_) {
        buffer_ = std::make_unique_for_overwrite<char[]>(RecordsPerRead * RecordSize);
    }
    const std::size_t wanted = records * RecordSize;
    std::size_t got = 0;
    if (const std::error_code err = ReadFully(fd_.Get(), buffer_.get(), wanted, got)) {
        ThrowFileError(err, file_);
    }
    shortRead = got < wanted;
    const std::size_t complete = got / RecordSize;
    done_ += complete;
    return {buffer_.get(), complete * RecordSize};
}

} // namespace catalogue::detail
