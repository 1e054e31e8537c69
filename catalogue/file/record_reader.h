#pragma once

// Public edge of the file layer: the reading side shared by Load and Search (the core's own,
// not part of the catalogue's interface). Throws OpenError, Error and Cancelled.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <system_error>

#include "catalogue/file/file_descriptor.h"
#include "catalogue/file/record_layout.h"

namespace catalogue::detail {

// An open data file, read front to back in large blocks.
class RecordReader
{
public:
    // What a name that names no data file is to the reader.
    enum class NoDataFile
    {
        Fails,        // Load: the open fails
        ReadsAsEmpty, // Search: an empty name, no file, or no regular file holds no record
    };

    // What the reader does with an in-place rewrite of the file that a kill cut short, as its
    // redo copy shows (safe_file_write.h).
    enum class InterruptedSave
    {
        Finish,         // Load: finishes it where it may write the file, then reads the file
        ReadItsContent, // Search: reads the content it was writing and changes nothing
    };

    // Opens a regular file for reading only; the rewrite of an in-place save that was cut short
    // is first finished or read through, as `interruptedSave` says (where the file cannot be
    // written, or that save still runs, the redo copy's content is read instead of the file's); the
    // type is checked before the open (a device is never opened) and again on what was opened (a
    // name swapped meanwhile). A file whose size reads 0 (a /proc file) is read to its end at
    // once, and what it held counts as its size. Throws OpenError, before anything is read: the
    // open's FileErrorMessage; a file of more records than a table holds "Out of memory"; with
    // NoDataFile::Fails also anything but a regular file "File access denied" (not opened) and an
    // empty name "Invalid filename".
    RecordReader(const std::filesystem::path& file, NoDataFile noDataFile,
                 InterruptedSave interruptedSave);
    RecordReader(const RecordReader&) = delete;
    RecordReader& operator=(const RecordReader&) = delete;

    // Complete records the size promises, and whether a shorter tail follows them.
    std::uint64_t CompleteRecords() const { return size_ / RecordSize; }
    bool HasTail() const { return size_ % RecordSize != 0; }
    // Whether the open finished an in-place save that had been cut short.
    bool FinishedInterruptedSave() const { return finishedInterruptedSave_; }
    // The descriptor of the data file read, open for reading: -1 when the reader reads the
    // content of an interrupted save's redo copy in its place, or no file at all.
    int DataFileDescriptor() const { return readsRedoCopy_ ? -1 : fd_.Get(); }

    // Calls visit(std::span<const char, RecordSize>) for each complete record, in file order.
    // Returns true when the file ended after its last complete record, false when a shorter
    // tail follows it or the file came back shorter than its size promised. Throws Error for
    // a failing read(), and what `visit` throws.
    template <typename Visit>
    bool ForEachRecord(Visit&& visit)
    {
        while (true) {
            bool shortRead = false;
            const std::span<const char> block = NextBlock(shortRead);
            for (std::size_t at = 0; at < block.size(); at += RecordSize) {
                visit(block.subspan(at).template first<RecordSize>());
            }
            if (shortRead) {
                return false;
            }
            if (block.empty()) {
                return !HasTail();
            }
        }
    }

private:
    // The next block of complete records (at most a fixed number), empty after the last one.
    // `shortRead` becomes true when the file ended before the promised size: the block then
    // holds only the complete records read.
    std::span<const char> NextBlock(bool& shortRead);
    // For a file whose size reads 0: reads it to its end into `held_`, its length the size.
    std::error_code ReadWhatASizeOfNoneHolds();

    std::filesystem::path file_;
    FileDescriptor fd_;
    std::uint64_t size_ = 0;
    std::uint64_t done_ = 0;
    std::unique_ptr<char[]> buffer_;
    // The whole content of a file whose size read 0 but that held bytes.
    std::string held_;
    bool finishedInterruptedSave_ = false;
    bool readsRedoCopy_ = false;
};

} // namespace catalogue::detail
