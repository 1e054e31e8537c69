#include "catalogue/safe_file_write.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <random>
#include <string>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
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
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return fd_; }
    int Release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// Returns 0 or the errno of the failure; a write that makes no progress counts as no space.
int WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, std::min(size, WriteChunk));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        if (n == 0) {
            return ENOSPC;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

int CloseChecked(int fd)
{
    // Linux releases the descriptor even when close() reports EINTR, so never retry.
    return ::close(fd) == 0 ? 0 : errno;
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

void RemoveStaleTemporaries(const std::filesystem::path& folder, const std::string& prefix)
{
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        if (IsTemporaryName(entry->d_name, prefix)) {
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
        }
    }
    ::closedir(dir);
}

void SyncFolder(const std::filesystem::path& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Room for `size` bytes is made before the first byte is overwritten, so that a limit or a
// full disk refuses the rewrite while the former content is still whole.
int ReserveInPlace(int fd, std::size_t size)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        size > limit.rlim_cur) {
        return EFBIG;
    }
    struct stat st
    {};
    if (::fstat(fd, &st) != 0) {
        return errno;
    }
    const auto former = static_cast<std::size_t>(st.st_size);
    if (size <= former) {
        return 0;
    }
#ifdef __linux__
    if (::fallocate(fd, 0, 0, static_cast<off_t>(size)) != 0) {
        const int err = errno;
        if (err == EOPNOTSUPP || err == ENOSYS) {
            return 0; // the file system cannot reserve; the write itself will tell
        }
        // A failed reservation may have grown the file; the former bytes are untouched.
        [[maybe_unused]] const int ignored = ::ftruncate(fd, static_cast<off_t>(former));
        return err;
    }
#endif
    return 0;
}

void RewriteInPlace(const std::filesystem::path& target, const char* data, std::size_t size)
{
    FileDescriptor fd(::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
    if (fd.Get() < 0) {
        ThrowFileError(errno, target);
    }
    int err = ReserveInPlace(fd.Get(), size);
    if (err == 0) {
        err = WriteAll(fd.Get(), data, size);
    }
    if (err == 0 && ::ftruncate(fd.Get(), static_cast<off_t>(size)) != 0) {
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

} // namespace

void WriteFileSafely(const std::filesystem::path& file, std::string_view content)
{
    if (file.empty()) {
        throw Error(std::string(InvalidFilenameMessage));
    }

    const std::filesystem::path target = ResolveLinks(file);
    struct stat st
    {};
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists) {
        if (S_ISDIR(st.st_mode)) {
            throw Error(std::string(AccessDeniedMessage));
        }
        if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
            ThrowFileError(errno, target);
        }
    } else if (errno != ENOENT) {
        ThrowFileError(errno, target);
    }

    const std::filesystem::path folder = FolderOf(target);
    const std::string prefix = TemporaryPrefix(target);
    std::filesystem::path temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = folder / (prefix + RandomSuffix());
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd < 0 && errno != EEXIST) {
            break;
        }
    }
    if (fd < 0) {
        const int err = errno;
        if (exists && (err == EACCES || err == EPERM || err == EROFS)) {
            // The folder takes no new file, but the file itself may be written.
            RewriteInPlace(target, content.data(), content.size());
            return;
        }
        ThrowFileError(err, target);
    }

    int err = 0;
    if (exists) {
        // Owner first: changing it may clear the set-id bits that the mode then restores.
        if (st.st_uid != ::geteuid() || st.st_gid != ::getegid()) {
            [[maybe_unused]] const int ignored = ::fchown(fd, st.st_uid, st.st_gid);
        }
        if (::fchmod(fd, st.st_mode & 07777) != 0) {
            err = errno;
        }
    }
    if (err == 0) {
        err = WriteAll(fd, content.data(), content.size());
    }
    if (err == 0 && ::fsync(fd) != 0) {
        err = errno;
    }
    const int closeErr = CloseChecked(fd);
    if (err == 0) {
        err = closeErr;
    }
    if (err == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) {
        err = errno;
    }
    if (err != 0) {
        ::unlink(temporary.c_str());
        ThrowFileError(err, target);
    }
    SyncFolder(folder);
    RemoveStaleTemporaries(folder, prefix);
}

} // namespace catalogue
