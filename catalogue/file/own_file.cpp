#include "catalogue/file/own_file.h"

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace catalogue::detail {

namespace {

constexpr mode_t OthersWrite = S_IWGRP | S_IWOTH;
constexpr mode_t OthersAny = S_IRWXG | S_IRWXO;

// Says once per run, per name, that a file was ignored: the user may wonder where a copy
// went, and a planted file must not pass unnoticed.
void NameIgnored(const std::filesystem::path& path)
{
    static std::mutex guard;
    static std::set<std::string> named;
    const std::lock_guard lock(guard);
    if (named.insert(path.string()).second) {
        std::fprintf(stderr, "Ignored %s: not a private file of this user\n", path.c_str());
    }
}

// Whether the open file of stat `st` passes, its read bits narrowed where it is ours.
bool Trusted(int fd, struct stat& st, std::optional<uid_t> alsoOwner)
{
    const uid_t me = ::geteuid();
    if (!S_ISREG(st.st_mode) || st.st_nlink != 1 ||
        (st.st_uid != me && (!alsoOwner || st.st_uid != *alsoOwner))) {
        return false;
    }
    if ((st.st_mode & OthersAny) == 0) {
        return true;
    }
    if (st.st_uid != me) {
        // Another's file cannot be narrowed by us: readable by others is its owner's choice.
        return (st.st_mode & OthersWrite) == 0;
    }
    const mode_t wide = st.st_mode & 07777;
    struct stat narrowed
    {};
    const bool kept = ::fchmod(fd, wide & 07700) == 0 && ::fstat(fd, &narrowed) == 0 &&
                      (narrowed.st_mode & OthersAny) == 0;
    if (!kept) {
        // The file system keeps no mode of ours (a FAT or a network share): owner and type
        // are all it tells.
        return true;
    }
    if ((wide & OthersWrite) != 0) {
        // Anyone could have written it while it was open to them. Its mode is put back, so
        // that the next look refuses it too rather than find it narrowed.
        ::fchmod(fd, wide);
        return false;
    }
    st = narrowed;
    return true;
}

} // namespace

FileDescriptor OpenOwnFile(const std::filesystem::path& path, int access, OwnFile& found,
                           std::optional<uid_t> alsoOwner)
{
    struct stat named
    {};
    if (::lstat(path.c_str(), &named) != 0) {
        found = errno == ENOENT || errno == ENOTDIR ? OwnFile::Missing : OwnFile::Unreadable;
        return FileDescriptor();
    }
    if (!S_ISREG(named.st_mode)) {
        found = OwnFile::NotOurs;
        NameIgnored(path);
        return FileDescriptor();
    }
    FileDescriptor fd(
        ::open(path.c_str(), access | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.Get() < 0) {
        const int error = errno;
        if (error == ENOENT) {
            found = OwnFile::Missing;
            return fd;
        }
        // A link, a FIFO or socket swapped in, or another's file we may not open. (A lease held
        // by another program, EWOULDBLOCK, is only "not now".)
        if (error == ELOOP || error == ENXIO || error == EACCES || error == EPERM) {
            found = OwnFile::NotOurs;
            NameIgnored(path);
            return fd;
        }
        found = OwnFile::Unreadable;
        return fd;
    }
    struct stat st
    {};
    if (::fstat(fd.Get(), &st) != 0) {
        found = OwnFile::Unreadable;
        return FileDescriptor();
    }
    if (!Trusted(fd.Get(), st, alsoOwner)) {
        found = OwnFile::NotOurs;
        NameIgnored(path);
        return FileDescriptor();
    }
    found = OwnFile::Opened;
    return fd;
}

bool RemoveOwnFile(const std::filesystem::path& path, std::optional<uid_t> alsoOwner)
{
    OwnFile found = OwnFile::Missing;
    const FileDescriptor fd = OpenOwnFile(path, O_RDONLY, found, alsoOwner);
    struct stat held
    {};
    struct stat named
    {};
    if (found != OwnFile::Opened || ::fstat(fd.Get(), &held) != 0 ||
        ::lstat(path.c_str(), &named) != 0 || held.st_dev != named.st_dev ||
        held.st_ino != named.st_ino) {
        return false;
    }
    return ::unlink(path.c_str()) == 0;
}

OwnFolder CheckOwnFolder(const std::filesystem::path& folder)
{
    const FileDescriptor fd(
        ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
    if (fd.Get() < 0) {
        return errno == ENOENT ? OwnFolder::Missing : OwnFolder::NotOurs;
    }
    struct stat st
    {};
    if (::fstat(fd.Get(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        return OwnFolder::NotOurs;
    }
    if ((st.st_mode & OthersWrite) != 0) {
        // Ours, made too wide by hand or by an umask: what is in it is checked file by file.
        ::fchmod(fd.Get(), st.st_mode & 07777 & ~OthersWrite);
    }
    return OwnFolder::Ours;
}

} // namespace catalogue::detail
