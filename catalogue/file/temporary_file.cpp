#include "catalogue/file/temporary_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <random>
#include <string>
#include <string_view>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "catalogue/error.h"
#include "catalogue/file/folder.h"

namespace catalogue::detail {

namespace {

std::string TemporaryPrefix(const std::filesystem::path& target)
{
    // Keep the whole name within NAME_MAX even for a target name near the limit.
    const std::string name = target.filename().string();
    std::string prefix;
    prefix.reserve(212);
    prefix += '.';
    prefix.append(name, 0, std::min<std::size_t>(name.size(), 200));
    prefix += ".kloverin-";
    return prefix;
}

std::string RandomSuffix()
{
    static std::atomic<unsigned> counter{0};
    static thread_local std::mt19937 engine{std::random_device{}() ^
                                            static_cast<unsigned>(::getpid())};
    const unsigned value = static_cast<unsigned>(engine()) ^ (counter++ * 0x9E3779B9U);
    char text[9];
    static constexpr char digits[] = "0123456789abcdef";
    for (int i = 0; i < 8; ++i) {
        text[i] = digits[(value >> (28 - 4 * i)) & 0xF];
    }
    text[8] = '\0';
    return text;
}

bool IsTemporaryName(std::string_view name, std::string_view prefix)
{
    if (name.size() != prefix.size() + 8 || name.substr(0, prefix.size()) != prefix) {
        return false;
    }
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Whether `fd` is the file the folder names `name` (and not one removed or replaced since).
bool StillNamed(int fd, int folderFd, const char* name)
{
    struct stat held
    {};
    struct stat named
    {};
    return ::fstat(fd, &held) == 0 && ::fstatat(folderFd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// False only when another process holds the lock.
bool LockOrUnsupported(int fd)
{
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
}

// Opens a temporary file for the clean-up, for writing or, where only that is allowed, for
// reading: a lock needs a descriptor (an exclusive one on NFS a writable descriptor); nothing
// is read or written.
int OpenForLock(int folderFd, const char* name)
{
    constexpr int flags = O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK;
    const int fd = ::openat(folderFd, name, O_WRONLY | flags);
    return fd >= 0 || errno != EACCES ? fd : ::openat(folderFd, name, O_RDONLY | flags);
}

} // namespace

std::optional<TemporaryFile> TemporaryFile::Create(const std::filesystem::path& target)
{
    const std::filesystem::path folder = FolderOf(target);
    const std::string prefix = TemporaryPrefix(target);
    int err = EEXIST;
    for (int attempt = 0; attempt < 100 && err == EEXIST; ++attempt) {
        std::filesystem::path path = folder / (prefix + RandomSuffix());
        FileDescriptor fd(
            ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666));
        if (fd.Get() < 0) {
            err = errno;
            continue;
        }
        // Another save's clean-up may have taken the file between its creation and the lock:
        // then it is gone, or about to be, and another name is tried.
        if (LockOrUnsupported(fd.Get()) && StillNamed(fd.Get(), AT_FDCWD, path.c_str())) {
            return std::optional<TemporaryFile>(std::in_place, std::move(path), std::move(fd));
        }
    }
    if (err == EACCES || err == EPERM || err == EROFS) {
        return std::nullopt;
    }
    ThrowFileError(err, target);
}

TemporaryFile::TemporaryFile(std::filesystem::path path, FileDescriptor fd)
    : path_(std::move(path)), fd_(std::move(fd))
{}

TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::move(other.fd_)),
      committed_(std::exchange(other.committed_, true))
{}

TemporaryFile::~TemporaryFile()
{
    if (!committed_) {
        ::unlink(path_.c_str());
    }
}

void TemporaryFile::Commit()
{
    committed_ = true;
    fd_ = FileDescriptor();
}

void RemoveStaleTemporaries(const std::filesystem::path& target)
{
    const std::string prefix = TemporaryPrefix(target);
    DIR* dir = ::opendir(FolderOf(target).c_str());
    if (dir == nullptr) {
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        if (!IsTemporaryName(entry->d_name, prefix)) {
            continue;
        }
        const FileDescriptor fd(OpenForLock(::dirfd(dir), entry->d_name));
        if (fd.Get() >= 0 && ::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0 &&
            StillNamed(fd.Get(), ::dirfd(dir), entry->d_name)) {
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
        }
    }
    ::closedir(dir);
}

} // namespace catalogue::detail
