#include "catalogue/file/safe_file_write.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <optional>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "catalogue/error.h"
#include "catalogue/file/file_descriptor.h"
#include "catalogue/file/folder.h"
#include "catalogue/file/temporary_file.h"
#include "catalogue/progress.h"

namespace catalogue {

namespace {

using detail::FileDescriptor;
using detail::TemporaryFile;

// A stop asked for is heard, and the progress advanced, after each chunk of this size.
constexpr std::size_t WriteChunk = std::size_t{4} << 20;

// Writes `data` at `offset`. Returns 0 or the errno of the failure; a write that makes no
// progress counts as no space. Throws Cancelled before a chunk once `progress` asks to stop.
int WriteAllAt(int fd, std::string_view data, off_t offset, const Progress* progress = nullptr)
{
    while (!data.empty()) {
        ThrowIfStopRequested(progress);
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
int WriteAndFlush(int fd, std::string_view content, const Progress* progress)
{
    FileDescriptor writer(::dup(fd));
    if (writer.Get() < 0) {
        return errno;
    }
    int err = WriteAllAt(writer.Get(), content, 0, progress);
    if (err == 0 && ::fsync(writer.Get()) != 0) {
        err = errno;
    }
    const int closeErr = writer.Close();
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
void RewriteInPlace(const std::filesystem::path& target, std::string_view content,
                    const Progress* progress)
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
    // Once the first former byte is overwritten, stopping would leave a mix: the last chance.
    ThrowIfStopRequested(progress);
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
        err = fd.Close();
    }
    if (err != 0) {
        ThrowFileError(err, target);
    }
}

// The atomic way: a temporary file beside the target, renamed over it. Returns false, having
// removed its temporary file, where the folder takes no new file or refuses the rename for
// permission (a sticky folder and another user's file) while the target may be written.
bool ReplaceThroughTemporary(const Target& target, std::string_view content,
                             const Progress* progress)
{
    std::optional<TemporaryFile> temporary = TemporaryFile::Create(target.path);
    if (!temporary) {
        if (!target.former) {
            throw Error(std::string(AccessDeniedMessage)); // nothing to rewrite in place
        }
        return false;
    }
    int err = target.former ? KeepModeAndOwner(temporary->Get(), *target.former) : 0;
    if (err == 0) {
        err = WriteAndFlush(temporary->Get(), content, progress);
    }
    if (err == 0) {
        ThrowIfStopRequested(progress);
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
    SyncFolder(detail::FolderOf(target.path));
    detail::RemoveStaleTemporaries(target.path);
    return true;
}

} // namespace

void WriteFileSafely(const std::filesystem::path& file, std::string_view content,
                     const Progress* progress)
{
    if (file.empty()) {
        throw Error(std::string(InvalidFilenameMessage));
    }
    const Target target = CheckTarget(file);
    if (!ReplaceThroughTemporary(target, content, progress)) {
        RewriteInPlace(target.path, content, progress);
    }
}

} // namespace catalogue
