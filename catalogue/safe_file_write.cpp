#include "catalogue/safe_file_write.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <optional>
#include <random>
#include <string>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "catalogue/error.h"

namespace catalogue {

namespace {

constexpr std::size_t WriteChunk = std::size_t{16} << 20;

// Closes on scope exit; Release() hands the descriptor back for a checked close.
class FileDescriptor
{
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.Release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        std::swap(fd_, other.fd_);
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return fd_; }
    int Release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// Writes `data` at `offset`. Returns 0 or the errno of the failure; a write that makes no
// progress counts as no space.
int WriteAllAt(int fd, std::string_view data, off_t offset)
{
    while (!data.empty()) {
        const ssize_t n = ::pwrite(fd, data.data(), std::min(data.size(), WriteChunk), offset);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        if (n == 0) {
            return ENOSPC;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
        offset += n;
    }
    return 0;
}

int CloseChecked(int fd)
{
    // Linux releases the descriptor even when close() reports EINTR, so never retry.
    return ::close(fd) == 0 ? 0 : errno;
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Follows symbolic links in the last component so that a save writes through them; the
// folders on the way are left as given.
std::filesystem::path ResolveLinks(std::filesystem::path path)
{
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st
        {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            return path;
        }
        std::string target(static_cast<std::size_t>(PATH_MAX), '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0) {
            return path;
        }
        target.resize(static_cast<std::size_t>(n));
        std::filesystem::path next(target);
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    ThrowFileError(ELOOP, path);
}

std::filesystem::path FolderOf(const std::filesystem::path& file)
{
    std::filesystem::path folder = file.parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
}

// The file a write replaces, its links followed; `former` is set when it exists.
struct Target
{
    std::filesystem::path path;
    std::optional<struct stat> former;
};

// Refuses, before anything is written, a target that is no regular file (a folder, a FIFO, a
// device or a socket is left as it is) or that the user may not write.
Target CheckTarget(const std::filesystem::path& file)
{
    Target target{ResolveLinks(file), std::nullopt};
    struct stat st
    {};
    if (::stat(target.path.c_str(), &st) != 0) {
        if (errno != ENOENT) {
            ThrowFileError(errno, target.path);
        }
        return target;
    }
    if (!S_ISREG(st.st_mode)) {
        throw Error(std::string(AccessDeniedMessage));
    }
    if (::faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS) != 0) {
        ThrowFileError(errno, target.path);
    }
    target.former = st;
    return target;
}

// Temporary files are named ".<target name>.kloverin-<8 hex digits>" next to the target, so a
// save killed half-way leaves a file that can be told apart and removed by the next save.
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

// A save holds an exclusive advisory lock on its temporary file from its creation until the
// rename, so that another save's clean-up (which removes only what it can lock) leaves it
// alone. Returns false only when another process holds the lock. On a file system without
// locks the file stays unlocked; no clean-up there removes anything either.
bool LockOrUnsupported(int fd)
{
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
}

// A temporary file beside the target, created, locked and unlinked again unless Commit() is
// called.
class TemporaryFile
{
public:
    TemporaryFile(std::filesystem::path path, FileDescriptor fd)
        : path_(std::move(path)), fd_(std::move(fd))
    {}
    ~TemporaryFile()
    {
        if (!committed_) {
            ::unlink(path_.c_str());
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    int Get() const { return fd_.Get(); }
    // The file is the target now; the lock goes with the descriptor.
    void Commit()
    {
        committed_ = true;
        fd_ = FileDescriptor();
    }

private:
    std::filesystem::path path_;
    FileDescriptor fd_;
    bool committed_ = false;
};

// Creates and locks the temporary file. Returns nothing when the folder takes no new file
// (no permission, read-only file system) and the target exists, for the in-place rewrite.
std::optional<TemporaryFile> CreateTemporary(const Target& target)
{
    const std::filesystem::path folder = FolderOf(target.path);
    const std::string prefix = TemporaryPrefix(target.path);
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
        struct stat held
        {};
        struct stat named
        {};
        if (LockOrUnsupported(fd.Get()) && ::fstat(fd.Get(), &held) == 0 &&
            ::lstat(path.c_str(), &named) == 0 && SameFile(held, named)) {
            return std::optional<TemporaryFile>(std::in_place, std::move(path), std::move(fd));
        }
    }
    if (target.former && (err == EACCES || err == EPERM || err == EROFS)) {
        return std::nullopt;
    }
    ThrowFileError(err, target.path);
}

// Owner first: changing it may clear the set-id bits that the mode then restores.
int KeepModeAndOwner(int fd, const struct stat& former)
{
    if (former.st_uid != ::geteuid() || former.st_gid != ::getegid()) {
        [[maybe_unused]] const int ignored = ::fchown(fd, former.st_uid, former.st_gid);
    }
    return ::fchmod(fd, former.st_mode & 07777) == 0 ? 0 : errno;
}

// Writes, flushes and closes a second descriptor of the file, so that a failure reported only
// by close() is seen before the rename while the lock, held by the first, stays.
int WriteAndFlush(int fd, std::string_view content)
{
    const int writer = ::dup(fd);
    if (writer < 0) {
        return errno;
    }
    int err = WriteAllAt(writer, content, 0);
    if (err == 0 && ::fsync(writer) != 0) {
        err = errno;
    }
    const int closeErr = CloseChecked(writer);
    return err != 0 ? err : closeErr;
}

void SyncFolder(const std::filesystem::path& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Opens a temporary file for the clean-up, for writing or, where only that is allowed, for
// reading: a lock needs a descriptor (and an exclusive one on NFS a writable descriptor);
// nothing is read or written.
int OpenForLock(int folderFd, const char* name)
{
    constexpr int flags = O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK;
    const int fd = ::openat(folderFd, name, O_WRONLY | flags);
    return fd >= 0 || errno != EACCES ? fd : ::openat(folderFd, name, O_RDONLY | flags);
}

// Removes the temporary files of earlier saves of the same target that no running save owns:
// those it can lock. A file that cannot be opened or locked stays.
void RemoveStaleTemporaries(const std::filesystem::path& folder, const std::string& prefix)
{
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        if (!IsTemporaryName(entry->d_name, prefix)) {
            continue;
        }
        const FileDescriptor fd(OpenForLock(::dirfd(dir), entry->d_name));
        struct stat held
        {};
        struct stat named
        {};
        if (fd.Get() >= 0 && ::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0 &&
            ::fstat(fd.Get(), &held) == 0 &&
            ::fstatat(::dirfd(dir), entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            SameFile(held, named)) {
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
        }
    }
    ::closedir(dir);
}

// Makes room for the bytes beyond the former end before the first former byte is overwritten,
// so that a file size limit or a full disk refuses the rewrite while the former content is
// whole. fallocate reserves the whole size (holes of a sparse file included) where the file
// system can; elsewhere the part beyond the former end is written first. On failure the file
// is cut back to its former size.
int GrowFirst(int fd, std::string_view content, std::size_t former)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        content.size() > limit.rlim_cur) {
        return EFBIG;
    }
    if (content.size() <= former) {
        return 0;
    }
    int err = 0;
#ifdef __linux__
    if (::fallocate(fd, 0, 0, static_cast<off_t>(content.size())) != 0 && errno != EOPNOTSUPP &&
        errno != ENOSYS) {
        err = errno;
    }
#endif
    if (err == 0) {
        err = WriteAllAt(fd, content.substr(former), static_cast<off_t>(former));
    }
    if (err != 0) {
        [[maybe_unused]] const int ignored = ::ftruncate(fd, static_cast<off_t>(former));
    }
    return err;
}

// The in-place rewrite for a folder that takes no new file. Two rewrites of one file take
// turns through a lock on it.
void RewriteInPlace(const std::filesystem::path& target, std::string_view content)
{
    // O_NONBLOCK keeps a FIFO put in the file's place from hanging the open; regular files
    // ignore it.
    FileDescriptor fd(::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.Get() < 0) {
        ThrowFileError(errno, target);
    }
    [[maybe_unused]] const int unlocked = ::flock(fd.Get(), LOCK_EX);
    struct stat st
    {};
    if (::fstat(fd.Get(), &st) != 0) {
        ThrowFileError(errno, target);
    }
    if (!S_ISREG(st.st_mode)) {
        throw Error(std::string(AccessDeniedMessage));
    }
    const auto former = static_cast<std::size_t>(st.st_size);
    int err = GrowFirst(fd.Get(), content, former);
    if (err == 0) {
        err = WriteAllAt(fd.Get(), content.substr(0, std::min(former, content.size())), 0);
    }
    if (err == 0 && content.size() < former &&
        ::ftruncate(fd.Get(), static_cast<off_t>(content.size())) != 0) {
        err = errno;
    }
    if (err == 0 && ::fsync(fd.Get()) != 0) {
        err = errno;
    }
    if (err == 0) {
        err = CloseChecked(fd.Release());
    }
    if (err != 0) {
        ThrowFileError(err, target);
    }
}

// The atomic way: a temporary file beside the target, renamed over it. Returns false, having
// removed its temporary file, where the folder takes no new file or refuses the rename for
// permission (a sticky folder and another user's file) while the target may be written.
bool ReplaceThroughTemporary(const Target& target, std::string_view content)
{
    std::optional<TemporaryFile> temporary = CreateTemporary(target);
    if (!temporary) {
        return false;
    }
    int err = target.former ? KeepModeAndOwner(temporary->Get(), *target.former) : 0;
    if (err == 0) {
        err = WriteAndFlush(temporary->Get(), content);
    }
    if (err == 0 && ::rename(temporary->Path().c_str(), target.path.c_str()) != 0) {
        err = errno;
        if (target.former && (err == EACCES || err == EPERM)) {
            return false;
        }
    }
    if (err != 0) {
        ThrowFileError(err, target.path);
    }
    temporary->Commit();
    const std::filesystem::path folder = FolderOf(target.path);
    SyncFolder(folder);
    RemoveStaleTemporaries(folder, TemporaryPrefix(target.path));
    return true;
}

} // namespace

void WriteFileSafely(const std::filesystem::path& file, std::string_view content)
{
    if (file.empty()) {
        throw Error(std::string(InvalidFilenameMessage));
    }
    const Target target = CheckTarget(file);
    if (!ReplaceThroughTemporary(target, content)) {
        RewriteInPlace(target.path, content);
    }
}

} // namespace catalogue
