/*
 * Turns the file layer's std::error_code values into what the user sees: a message and the
 * exception that carries it. The two throwing functions first pick out the faults that have an
 * exception type of their own, then leave the wording to MessageOf. That function asks the error's
 * category whether the number is a FileFault or an errno value, and itself throws Cancelled for a
 * stop.
 */
#include "catalogue/file/file_error.h"

#include <cerrno>

#include "catalogue/error.h"
#include "catalogue/file/folder.h"
#include "catalogue/progress.h"

namespace catalogue {

namespace {

bool FolderExists(const std::filesystem::path& file)
{
    // A folder that cannot be examined counts as missing, so the query never throws while a
    // message is being made.
    std::error_code ignored;
    return std::filesystem::is_directory(detail::FolderOf(file), ignored);
}

class FileFaults : public std::error_category
{
public:
    const char* name() const noexcept override { return "catalogue file"; }
    std::string message(int fault) const override
    {
        switch (static_cast<detail::FileFault>(fault)) {
        case detail::FileFault::Stopped:
            return "Cancelled";
        case detail::FileFault::InUse:
            return std::string(FileInUseMessage);
        case detail::FileFault::AccessDenied:
            return std::string(AccessDeniedMessage);
        case detail::FileFault::InvalidName:
            return std::string(InvalidFilenameMessage);
        case detail::FileFault::OutOfMemory:
            return std::string(OutOfMemoryMessage);
        case detail::FileFault::Changed:
            return std::string(FileChangedMessage);
        }
        // Reached only by a number outside the enum: 9 gives "unknown 9".
        return "unknown " + std::to_string(fault);
    }
};

// The user's message for `error`; throws Cancelled for a stop, which is no error.
std::string MessageOf(std::error_code error, const std::filesystem::path& file)
{
    if (error == detail::FileFault::Stopped) {
        throw Cancelled();
    }
    // The category must be tested before the number is used, since the ranges overlap: InUse is 2,
    // which is ENOENT on Linux.
    if (error.category() == detail::FileFaultCategory()) {
        return error.message();
    }
    return FileErrorMessage(error.value(), file);
}

} // namespace

std::string FileErrorMessage(int errnum, const std::filesystem::path& file)
{
    switch (errnum) {
    case ENOENT:
        return std::string(FolderExists(file) ? "File not found" : InvalidFilenameMessage);
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return std::string(InvalidFilenameMessage);
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return std::string(AccessDeniedMessage);
    case EMFILE:
    case ENFILE:
        return "Too many open files";
    case ENOSPC:
    case EFBIG:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return std::string(DiskFullMessage);
    default:
        return "I/O error " + std::to_string(errnum);
    }
}

namespace detail {

const std::error_category& FileFaultCategory()
{
    // Categories compare by address, so every FileFault code must refer to this one object.
    static const FileFaults category;
    return category;
}

void ThrowFileError(std::error_code error, const std::filesystem::path& file)
{
    if (error == FileFault::Changed) {
        throw FileChangedMeanwhile(MessageOf(error, file));
    }
    if (error == FileFault::OutOfMemory) {
        throw OutOfMemory();
    }
    // For a stop, MessageOf throws before the Error is built, so Cancelled is what leaves here.
    throw Error(MessageOf(error, file));
}

void ThrowOpenError(std::error_code error, const std::filesystem::path& file)
{
    if (error == FileFault::OutOfMemory) {
        throw OutOfMemoryBeforeChange();
    }
    throw OpenError(MessageOf(error, file));
}

} // namespace detail

} // namespace catalogue
