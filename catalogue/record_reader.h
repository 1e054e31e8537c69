#pragma once

// Reading side shared by Load and Search; not part of the public interface.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

#include "catalogue/record.h"

namespace catalogue::detail {

// An open data file, read front to back in large blocks.
class RecordReader
{
public:
    // Opens a regular file for reading only. Throws Error with the open's FileErrorMessage;
    // anything but a regular file is "File access denied" (not opened), an empty name
    // "Invalid filename", a file of more records than a table holds "Out of memory".
    explicit RecordReader(const std::filesystem::path& file);
    ~RecordReader();
    RecordReader(const RecordReader&) = delete;
    RecordReader& operator=(const RecordReader&) = delete;

    // Complete records the size promises, and whether a shorter tail follows them.
    std::uint64_t CompleteRecords() const { return size_ / RecordSize; }
    bool HasTail() const { return size_ % RecordSize != 0; }

    // The next block of complete records (at most a fixed number), empty after the last one.
    // `shortRead` becomes true when the file ended before the promised size: the block then
    // holds only the complete records read, and the record after them is short.
    // Throws Error for a failing read().
    std::span<const char> Next(bool& shortRead);

private:
    std::filesystem::path file_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
    std::uint64_t done_ = 0;
    std::unique_ptr<char[]> buffer_;
};

} // namespace catalogue::detail
