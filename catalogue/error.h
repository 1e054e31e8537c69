#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace catalogue {

// Every failure the user is told about. what() is the exact message the error box shows,
// without a closing full stop: the window adds it.
class Error : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// An Error thrown before an operation read or changed anything: the file could not be opened,
// is no data file, or is too large for the memory there is. Whoever asked for the file may go on
// as if it had never been named.
class OpenError : public Error
{
public:
    using Error::Error;
};

// "'<text>' is not a valid integer value", the text quoted whole and unchanged.
std::string NotAnIntegerMessage(std::string_view text);

// The message for a failed file operation on `file` with the errno value `errnum`:
//   ENOENT               "File not found" when the file's folder exists, else "Invalid filename"
//   ENOTDIR, ENAMETOOLONG, ELOOP "Invalid filename"
//   EACCES, EPERM, EROFS, EISDIR "File access denied"
//   EMFILE, ENFILE       "Too many open files"
//   ENOSPC, EFBIG, EDQUOT "Disk full"
//   anything else        "I/O error <errnum>"
// Needs `file` only to tell the two ENOENT cases apart.
std::string FileErrorMessage(int errnum, const std::filesystem::path& file);

// Throws Error with FileErrorMessage(errnum, file).
[[noreturn]] void ThrowFileError(int errnum, const std::filesystem::path& file);
// The same as an OpenError, for a failure before anything was read or changed.
[[noreturn]] void ThrowOpenError(int errnum, const std::filesystem::path& file);

// Fixed messages that come from no errno value.
inline constexpr std::string_view InvalidFilenameMessage = "Invalid filename";
inline constexpr std::string_view AccessDeniedMessage = "File access denied";
inline constexpr std::string_view ReadBeyondEndMessage = "Read beyond end of file";
inline constexpr std::string_view DiskFullMessage = "Disk full";
inline constexpr std::string_view OutOfMemoryMessage = "Out of memory";
// Another program holds a lock on the file for longer than a save waits.
inline constexpr std::string_view FileInUseMessage = "File is in use by another program";

} // namespace catalogue
