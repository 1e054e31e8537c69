#include "catalogue/data_file.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <new>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "catalogue/error.h"
#include "catalogue/record.h"
#include "catalogue/record_reader.h"
#include "catalogue/safe_file_write.h"
#include "catalogue/table.h"

namespace catalogue {

namespace {

constexpr std::size_t RecordsPerRead = 10000;

} // namespace

namespace detail {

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
    fd_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd_ < 0) {
        ThrowFileError(errno, file);
    }
    if (::fstat(fd_, &st) != 0) {
        const int err = errno;
        ::close(fd_);
        ThrowFileError(err, file);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd_);
        throw Error(std::string(AccessDeniedMessage));
    }
    size_ = static_cast<std::uint64_t>(st.st_size);
    if (CompleteRecords() > static_cast<std::uint64_t>(INT_MAX - 2)) {
        ::close(fd_);
        ThrowFileError(EOVERFLOW, file);
    }
}

RecordReader::~RecordReader()
{
    ::close(fd_);
}

std::span<const char> RecordReader::Next(bool& shortRead)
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
        const ssize_t n = ::read(fd_, buffer_.get() + got, wanted - got);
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

} // namespace detail

namespace {

void LoadRecords(const std::filesystem::path& file, Table& table)
{
    detail::RecordReader reader(file);
    if (reader.CompleteRecords() == 0 && !reader.HasTail()) {
        return;
    }
    table.Reserve(static_cast<int>(reader.CompleteRecords()) + 2);
    int r = 1;
    while (true) {
        bool shortRead = false;
        const std::span<const char> block = reader.Next(shortRead);
        for (std::size_t at = 0; at < block.size(); at += RecordSize) {
            table.SetRowCount(r + 1);
            table.SetRow(r, RecordTexts(block.subspan(at).first<RecordSize>()));
            ++r;
        }
        if (shortRead) {
            break;
        }
        if (block.empty()) {
            if (!reader.HasTail()) {
                return;
            }
            break;
        }
    }
    // The record being read came back short: its row exists but stays unfilled.
    table.SetRowCount(r + 1);
    throw Error(std::string(ReadBeyondEndMessage));
}

} // namespace

void Load(const std::filesystem::path& file, Table& table)
{
    try {
        LoadRecords(file, table);
    } catch (const std::bad_alloc&) {
        // A file too large for the memory at hand; the rows read so far stay in the table.
        throw Error(std::string(OutOfMemoryMessage));
    }
}

void Save(const std::filesystem::path& file, const Table& table)
{
    if (file.empty()) {
        throw Error(std::string(InvalidFilenameMessage));
    }
    // Every row is converted before the file system is touched, so a bad number fails the
    // save with nothing changed on disk.
    const std::size_t records = static_cast<std::size_t>(table.RowCount() - 1);
    const std::size_t size = records * RecordSize;
    const auto buffer = std::make_unique_for_overwrite<char[]>(std::max<std::size_t>(size, 1));
    for (std::size_t i = 0; i < records; ++i) {
        EncodeRow(table.RowAt(static_cast<int>(i) + 1),
                  std::span<char, RecordSize>(buffer.get() + i * RecordSize, RecordSize));
    }
    WriteFileSafely(file, std::string_view(buffer.get(), size));
}

} // namespace catalogue
