#include "catalogue/file/file_attributes.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <sys/xattr.h>
#include <unistd.h>

namespace catalogue::detail {

namespace {

// Runs a call of the listxattr/getxattr kind, which fills a buffer or tells the size it needs,
// until its answer fits: the bytes, or nothing with errno set.
std::optional<std::string> ReadSized(const std::function<ssize_t(char*, std::size_t)>& call)
{
    for (int attempt = 0; attempt < 10; ++attempt) {
        const ssize_t size = call(nullptr, 0);
        if (size < 0) {
            return std::nullopt;
        }
        std::string bytes(static_cast<std::size_t>(size), '\0');
        const ssize_t got = call(bytes.data(), bytes.size());
        if (got >= 0) {
            bytes.resize(static_cast<std::size_t>(got));
            return bytes;
        }
        if (errno != ERANGE) { // grown meanwhile: asked again
            return std::nullopt;
        }
    }
    errno = ERANGE;
    return std::nullopt;
}

bool NoAttributesHere(int err)
{
    return err == ENOTSUP || err == ENOSYS;
}

// The names of the extended attributes, from a list of NUL-ended names; nothing when they
// cannot be read. A file system that holds none has an empty list.
std::optional<std::vector<std::string>>
AttributeNames(const std::function<ssize_t(char*, std::size_t)>& list)
{
    const std::optional<std::string> names = ReadSized(list);
    if (!names) {
        return NoAttributesHere(errno) ? std::optional<std::vector<std::string>>(std::in_place)
                                       : std::nullopt;
    }
    std::vector<std::string> split;
    for (std::size_t at = 0; at < names->size();) {
        const std::size_t end = names->find('\0', at);
        split.emplace_back(*names, at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? names->size() : end + 1;
    }
    return split;
}

std::optional<std::string> AttributeOf(int fd, const std::string& name)
{
    return ReadSized([fd, &name](char* buffer, std::size_t size) {
        return ::fgetxattr(fd, name.c_str(), buffer, size);
    });
}

// Makes the extended attributes of `fd` exactly those of `former`.
bool CopyAttributes(int fd, const std::filesystem::path& former)
{
    const auto wanted = AttributeNames([&former](char* buffer, std::size_t size) {
        return ::listxattr(former.c_str(), buffer, size);
    });
    const auto present = AttributeNames(
        [fd](char* buffer, std::size_t size) { return ::flistxattr(fd, buffer, size); });
    if (!wanted || !present) {
        return false;
    }
    for (const std::string& name : *present) {
        if (std::find(wanted->begin(), wanted->end(), name) == wanted->end() &&
            ::fremovexattr(fd, name.c_str()) != 0) {
            return false;
        }
    }
    for (const std::string& name : *wanted) {
        const std::optional<std::string> value =
            ReadSized([&former, &name](char* buffer, std::size_t size) {
                return ::getxattr(former.c_str(), name.c_str(), buffer, size);
            });
        if (!value) {
            return false;
        }
        // An attribute the new file already has alike (a security label) is left alone: setting
        // it may need rights that keeping it does not.
        if (AttributeOf(fd, name) != value &&
            ::fsetxattr(fd, name.c_str(), value->data(), value->size(), 0) != 0) {
            return false;
        }
    }
    return true;
}

// The process's umask, read without changing it where the system tells it (Linux 4.7 on);
// elsewhere it is set and put back, which a thread creating a file meanwhile could notice.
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

} // namespace

bool CarryAttributes(int fd, const std::filesystem::path& former, const struct stat& formerStat)
{
    struct stat own
    {};
    if (::fstat(fd, &own) != 0) {
        return false;
    }
    // Owner first: changing it clears the set-id bits, which the mode then brings back.
    if ((own.st_uid != formerStat.st_uid || own.st_gid != formerStat.st_gid) &&
        ::fchown(fd, formerStat.st_uid, formerStat.st_gid) != 0) {
        return false;
    }
    // The ACL's entries before the mode, whose bits the ACL's own then follow.
    if (!CopyAttributes(fd, former) || ::fchmod(fd, formerStat.st_mode & 07777) != 0) {
        return false;
    }
    // The system may drop a set-id bit without saying so.
    return ::fstat(fd, &own) == 0 && own.st_uid == formerStat.st_uid &&
           own.st_gid == formerStat.st_gid && (own.st_mode & 07777) == (formerStat.st_mode & 07777);
}

int GiveNewFileMode(int fd)
{
    return ::fchmod(fd, 0666 & ~CurrentUmask()) == 0 ? 0 : errno;
}

} // namespace catalogue::detail
