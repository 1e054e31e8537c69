#include "catalogue/error.h"

#include <cerrno>
#include <system_error>

#include "catalogue/file/folder.h"

namespace catalogue {

std::string NotAnIntegerMessage(std::string_view text)
{
    std::string message;
    message.reserve(text.size() + 32);
    message += '\'';
    message += text;
    message += "' is not a valid integer value";
    return message;
}

namespace {

bool FolderExists(const std::filesystem::path& file)
{
    std::error_code ignored;
    return std::filesystem::is_directory(detail::FolderOf(file), ignored);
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

void ThrowFileError(int errnum, const std::filesystem::path& file)
{
    throw Error(FileErrorMessage(errnum, file));
}

void ThrowOpenError(int errnum, const std::filesystem::path& file)
{
    throw OpenError(FileErrorMessage(errnum, file));
}

} // namespace catalogue
