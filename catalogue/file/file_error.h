#pragma once

// Public edge of the file layer: how its failures read to the user.
//
// Inside the file layer every function that can fail returns a std::error_code: a system
// failure as its errno value (std::generic_category()), anything else as a FileFault. It becomes
// an exception only at the layer's public edge (WriteFileSafely, RecordReader, RequireMemory),
// through ThrowFileError and ThrowOpenError.

#include <filesystem>
#include <string>
#include <system_error>
#include <type_traits>

namespace catalogue {

// The message for a failed file operation on `file` with the errno value `errnum`:
//   ENOENT               "File not found" when the file's folder exists, else "Invalid filename"
//   ENOTDIR, ENAMETOOLONG, ELOOP "Invalid filename"
//   EACCES, EPERM, EROFS, EISDIR "File access denied"
//   EMFILE, ENFILE       "Too many open files"
//   ENOSPC, EFBIG, EDQUOT "Disk full"
//   anything else        "I/O error <errnum>"
// Needs `file` only to tell the two ENOENT cases apart.
std::string FileErrorMessage(int errnum, const std::filesystem::path& file);

namespace detail {

// The file layer's failures that are no errno value.
enum class FileFault
{
    Stopped = 1,  // the Progress asked to stop: Cancelled
    InUse,        // another program held its lock past the wait: FileInUseMessage
    AccessDenied, // no regular file, or a link the kernel would not follow: AccessDeniedMessage
    InvalidName,  // an empty name: InvalidFilenameMessage
    OutOfMemory,  // more than the memory there is: OutOfMemoryMessage
    Changed,      // the file is not the one the caller expected: FileChangedMeanwhile
};

const std::error_category& FileFaultCategory();

inline std::error_code make_error_code(FileFault fault)
{
    return {static_cast<int>(fault), FileFaultCategory()};
}

// A system call's failure, from the errno value it left.
inline std::error_code SystemError(int errnum)
{
    return {errnum, std::generic_category()};
}

// Throws what `error` (not empty) is to the user: Cancelled for a stop, else Error with its
// message (FileErrorMessage for an errno value), FileChangedMeanwhile for FileFault::Changed,
// OutOfMemory for FileFault::OutOfMemory.
[[noreturn]] void ThrowFileError(std::error_code error, const std::filesystem::path& file);
// The same, an Error as an OpenError (OutOfMemoryBeforeChange for FileFault::OutOfMemory): a
// failure before anything was read or changed.
[[noreturn]] void ThrowOpenError(std::error_code error, const std::filesystem::path& file);

} // namespace detail

} // namespace catalogue

template <>
struct std::is_error_code_enum<catalogue::detail::FileFault> : std::true_type
{};
