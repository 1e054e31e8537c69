#pragma once

// Public edge of the file layer: a file another program wrote, read whole into memory (a CSV
// file to import).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

#include "catalogue/progress.h"

namespace catalogue {

// The bytes of a file read whole, in memory of their own (in huge pages where the system has
// them, not cleared before the read fills it).
class FileBytes;

// Runs work(part) for every part in 0..parts-1, perhaps several at once, and returns when all
// are done, rethrowing what a part threw (catalogue/parallel.h's RunParts is one).
using PartRunner =
    std::function<void(std::size_t parts, const std::function<void(std::size_t)>& work)>;

class FileBytes
{
public:
    std::string_view View() const noexcept { return {bytes_.get(), size_}; }

private:
    friend FileBytes ReadWholeFile(const std::filesystem::path& file, Progress* progress,
                                   const PartRunner& runParts);
    struct Free
    {
        void operator()(char* at) const noexcept;
    };
    std::unique_ptr<char, Free> bytes_;
    std::size_t size_ = 0;
};

// The bytes of `file`, opened for reading only (a read-only file reads). Only a regular file is
// read: anything else is refused as Load refuses it, before it is opened. Throws OpenError,
// before anything is read: an empty name "Invalid filename"; no regular file "File access
// denied"; the open's FileErrorMessage ("File not found", ...); a file larger than the memory
// the process may still use (RequireMemory) "Out of memory". Then Error with the
// FileErrorMessage of a failing read, and std::bad_alloc. A file that changes size while it is
// read gives what the reads gave, at most the size it had when it was opened. With `progress`, it
// advances by the bytes read (its total is the caller's to set, since the read is often the first
// part of a longer step); a stop it asks for throws Cancelled within one block of reading. With
// `runParts`, the blocks are read through it, side by side where it runs them so (a large file
// then fills its memory on every core); else one after another.
FileBytes ReadWholeFile(const std::filesystem::path& file, Progress* progress = nullptr,
                        const PartRunner& runParts = {});

// The size `file` has now, for a caller that sets a Progress's total before ReadWholeFile;
// 0 when it cannot be told (ReadWholeFile then says why).
std::uint64_t FileSizeOrZero(const std::filesystem::path& file) noexcept;

} // namespace catalogue
