#include "catalogue/file/file_attributes.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#ifdef __linux__
#include <linux/fs.h>
#endif
#include <unistd.h>

#include "catalogue/file/file_error.h"

namespace catalogue::detail {

namespace {

// Runs a call of the listxattr/getxattr kind, which fills a buffer or tells the size it needs,
// until its answer fits in `bytes`.
std::error_code ReadSized(const std::function<ssize_t(char*, std::size_t)>& call,
                          std::string& bytes)
{
    for (int attempt = 0; attempt < 10; ++attempt) {
        const ssize_t size = call(nullptr, 0);
        if (size < 0) {
            return SystemError(errno);
        }
        bytes.assign(static_cast<std::size_t>(size), '\0');
        const ssize_t got = call(bytes.data(), bytes.size());
        if (got >= 0) {
            bytes.resize(static_cast<std::size_t>(got));
            return {};
        }
        if (errno != ERANGE) { // ERANGE: grown meanwhile, asked again
            return SystemError(errno);
        }
    }
    return SystemError(ERANGE);
}

bool NoAttributesHere(std::error_code err)
{
    return err == std::errc::not_supported || err == std::errc::function_not_supported;
}

// The names of the extended attributes, from a list of NUL-ended names. A file system that
// holds none has an empty list.
std::error_code AttributeNames(const std::function<ssize_t(char*, std::size_t)>& list,
                               std::vector<std::string>& split)
{
    split.clear();
    std::string names;
    if (const std::error_code err = ReadSized(list, names)) {
        return NoAttributesHere(err) ? std::error_code() : err;
    }
    for (std::size_t at = 0; at < names.size();) {
        const std::size_t end = names.find('\0', at);
        split.emplace_back(names, at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? names.size() : end + 1;
    }
    return {};
}

// Whether `fd` already has the attribute `name` with the value `value`.
bool HasAttribute(int fd, const std::string& name, const std::string& value)
{
    std::string own;
    return !ReadSized(
               [fd, &name](char* buffer, std::size_t size) {
                   return ::fgetxattr(fd, name.c_str(), buffer, size);
               },
               own) &&
           own == value;
}

// Makes the extended attributes of `fd` exactly those of `former`.
std::error_code CopyAttributes(int fd, int former)
{
    std::vector<std::string> wanted;
    std::vector<std::string> present;
    if (const std::error_code err = AttributeNames(
            [former](char* buffer, std::size_t size) { return ::flistxattr(former, buffer, size); },
            wanted)) {
        return err;
    }
    if (const std::error_code err = AttributeNames(
            [fd](char* buffer, std::size_t size) { return ::flistxattr(fd, buffer, size); },
            present)) {
        return err;
    }
    for (const std::string& name : present) {
        if (std::find(wanted.begin(), wanted.end(), name) == wanted.end() &&
            ::fremovexattr(fd, name.c_str()) != 0) {
            return SystemError(errno);
        }
    }
    for (const std::string& name : wanted) {
        std::string value;
        if (const std::error_code err = ReadSized(
                [former, &name](char* buffer, std::size_t size) {
                    return ::fgetxattr(former, name.c_str(), buffer, size);
                },
                value)) {
            return err;
        }
        // An attribute the new file already has alike (a security label) is left alone: setting
        // it may need rights that keeping it does not.
        if (!HasAttribute(fd, name, value) &&
            ::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) != 0) {
            return SystemError(errno);
        }
    }
    return {};
}

#ifdef __linux__
// The inode flags a new file takes from the former one: what they change is how the file is
// kept, never who may do what with it.
constexpr int CarriedInodeFlags = FS_NODUMP_FL | FS_NOATIME_FL | FS_NOCOMP_FL | FS_COMPR_FL |
                                  FS_SYNC_FL | FS_DIRSYNC_FL | FS_NOTAIL_FL;
// Those a new file cannot take: append-only and immutable need a privilege (and a file that has
// them cannot be replaced anyway), data journalling too, and no copy-on-write only an empty file.
constexpr int UncarriedInodeFlags =
    FS_APPEND_FL | FS_IMMUTABLE_FL | FS_JOURNAL_DATA_FL | FS_NOCOW_FL;

// The inode flags of `fd`, 0 where the file system has none.
int InodeFlags(int fd)
{
    int flags = 0;
    return ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 ? flags : 0;
}
#endif

// Gives `fd` the harmless inode flags of `former`; fails for one it cannot take.
std::error_code CopyInodeFlags(int fd, int former)
{
#ifdef __linux__
    const int wanted = InodeFlags(former);
    if ((wanted & UncarriedInodeFlags) != 0) {
        return SystemError(EPERM);
    }
    int own = InodeFlags(fd);
    if ((own & CarriedInodeFlags) == (wanted & CarriedInodeFlags)) {
        return {};
    }
    own = (own & ~CarriedInodeFlags) | (wanted & CarriedInodeFlags);
    if (::ioctl(fd, FS_IOC_SETFLAGS, &own) != 0) {
        return SystemError(errno);
    }
#else
    (void)fd;
    (void)former;
#endif
    return {};
}

} // namespace

bool IsAppendOnlyFolder(const std::filesystem::path& folder)
{
#ifdef __linux__
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool appendOnly = (InodeFlags(fd) & FS_APPEND_FL) != 0;
    ::close(fd);
    return appendOnly;
#else
    (void)folder;
    return false;
#endif
}

mode_t CurrentUmask()
{
    if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status) != nullptr) {
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        }
        std::fclose(status);
        if (found) {
            return static_cast<mode_t>(mask);
        }
    }
    const mode_t mask = ::umask(077);
    ::umask(mask);
    return mask;
}

std::error_code CarryAttributes(int fd, int formerFd, const struct stat& formerStat)
{
    struct stat own
    {};
    if (::fstat(fd, &own) != 0) {
        return SystemError(errno);
    }
    // Owner first: changing it clears the set-id bits, which the mode then brings back.
    if ((own.st_uid != formerStat.st_uid || own.st_gid != formerStat.st_gid) &&
        ::fchown(fd, formerStat.st_uid, formerStat.st_gid) != 0) {
        return SystemError(errno);
    }
    // The ACL's entries before the mode, whose bits the ACL's own then follow.
    if (const std::error_code err = CopyAttributes(fd, formerFd)) {
        return err;
    }
    if (::fchmod(fd, formerStat.st_mode & 07777) != 0 || ::fstat(fd, &own) != 0) {
        return SystemError(errno);
    }
    // The system may drop a set-id bit without saying so.
    const bool kept = own.st_uid == formerStat.st_uid && own.st_gid == formerStat.st_gid &&
                      (own.st_mode & 07777) == (formerStat.st_mode & 07777);
    return kept ? CopyInodeFlags(fd, formerFd) : SystemError(EPERM);
}

std::error_code GiveNewFileMode(int fd, mode_t umask)
{
    return ::fchmod(fd, 0666 & ~umask) == 0 ? std::error_code() : SystemError(errno);
}

} // namespace catalogue::detail
