#include "catalogue/file/safe_file_write.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <optional>
#include <string>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "catalogue/error.h"
#include "catalogue/file/file_attributes.h"
#include "catalogue/file/file_descriptor.h"
#include "catalogue/file/file_lock.h"
#include "catalogue/file/folder.h"
#include "catalogue/file/temporary_file.h"

namespace catalogue {

namespace {

using detail::FileDescriptor;
using detail::TemporaryFile;

// A stop asked for is heard after each chunk of this size.
constexpr std::size_t WriteChunk = std::size_t{4} << 20;

// How often a save starts again when the name is swapped under it each time.
constexpr int NameRaceAttempts = 100;

// Writes `data` at `offset`. Returns 0 or the errno of the failure; a write that makes no
// progress counts as no space. Throws Cancelled before a chunk once `progress` asks to stop,
// and advances it by the bytes written.
int WriteAllAt(int fd, std::string_view data, off_t offset, Progress* progress = nullptr)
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
        if (progress != nullptr) {
            progress->Advance(static_cast<std::uint64_t>(n));
        }
    }
    return 0;
}

// Whether the kernel, guarding against links planted by others (fs.protected_symlinks), would
// follow the link `link` (whose lstat is `st`): not in a sticky folder that everybody may write
// unless the link belongs to the user or to the folder's owner.
bool MayFollow(const std::filesystem::path& link, const struct stat& st)
{
    struct stat folder
    {};
    if (::stat(detail::FolderOf(link).c_str(), &folder) != 0) {
        return true; // the system call on the name then fails for itself
    }
    const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    return !shared || st.st_uid == ::geteuid() || st.st_uid == folder.st_uid;
}

// Follows symbolic links in the last component so that a save writes through them, where the
// kernel would follow them; the folders on the way are left to the kernel.
std::filesystem::path ResolveLinks(std::filesystem::path path)
{
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st
        {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            return path;
        }
        if (!MayFollow(path, st)) {
            throw Error(std::string(AccessDeniedMessage));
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

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The existing file that `path` names, open for writing and locked, the name checked to still
// name it once the lock is held (another save may have renamed a new file over it meanwhile).
// Every save of the file takes this lock before it changes what the name holds, so two saves
// take turns and the one that finishes last wins. Returns an empty descriptor when the name
// names no file any more, or one that cannot be opened for writing. Throws what
// LockExclusively throws, and "File access denied" for a name swapped to what is no regular
// file.
FileDescriptor LockNamedFile(const std::filesystem::path& path, Progress* progress)
{
    for (int attempt = 0; attempt < NameRaceAttempts; ++attempt) {
        // O_NONBLOCK keeps a FIFO put in the file's place from hanging the open; regular files
        // ignore it. Checked to be a regular file before a byte is written or locked.
        FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
        if (fd.Get() < 0) {
            return fd;
        }
        struct stat held
        {};
        if (::fstat(fd.Get(), &held) != 0) {
            ThrowFileError(errno, path);
        }
        if (!S_ISREG(held.st_mode)) {
            throw Error(std::string(AccessDeniedMessage));
        }
        detail::LockExclusively(fd.Get(), progress);
        struct stat named
        {};
        if (::stat(path.c_str(), &named) == 0 && SameFile(held, named)) {
            return fd;
        }
    }
    ThrowFileError(EAGAIN, path);
}

// How far behind the written end the bytes already on disk are dropped from memory.
constexpr off_t WriteBehind = off_t{32} << 20;

// Whether a write-back request failed only because the file or system does not take it.
bool WriteBackUnsupported(int err)
{
    return err == EINVAL || err == ENOSYS || err == ESPIPE || err == EOPNOTSUPP;
}

// Hands the bytes just written, [`start`, `end`), to the disk at once, and once they lie more
// than WriteBehind before `end`, waits until the disk has the bytes from `dropped` on and drops
// them from the page cache (they are on disk, so the fsync that follows finds them done). A
// large save then works in a small window of memory that it reuses, instead of taking memory
// for the whole file and evicting as much of what others have cached, and the disk writes while
// the rest is still being written. Returns 0 or the errno of a failed write-back: that failure
// is reported here and no longer to the fsync of this open file, so it is the write's failure.
int StartWriteBack(int fd, off_t start, off_t end, off_t& dropped)
{
#ifdef __linux__
    if (::sync_file_range(fd, start, end - start, SYNC_FILE_RANGE_WRITE) != 0) {
        return WriteBackUnsupported(errno) ? 0 : errno;
    }
    if (end - dropped >= 2 * WriteBehind) {
        const off_t upTo = end - WriteBehind;
        if (::sync_file_range(fd, dropped, upTo - dropped,
                              SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                                  SYNC_FILE_RANGE_WAIT_AFTER) != 0) {
            return WriteBackUnsupported(errno) ? 0 : errno;
        }
        // Only advice: pages it cannot drop stay cached, which changes nothing written.
        ::posix_fadvise(fd, dropped, upTo - dropped, POSIX_FADV_DONTNEED);
        dropped = upTo;
    }
#else
    (void)fd;
    (void)start;
    (void)end;
    (void)dropped;
#endif
    return 0;
}

// Writes `content` from the start of the new file `fd`, a chunk at a time, each chunk's
// write-back started as it is written (StartWriteBack). Returns 0 or the errno of the failure.
int WriteNewFile(int fd, std::string_view content, Progress* progress)
{
    off_t dropped = 0;
    for (std::size_t done = 0; done < content.size();) {
        const std::string_view chunk = content.substr(done, WriteChunk);
        const auto start = static_cast<off_t>(done);
        if (const int err = WriteAllAt(fd, chunk, start, progress); err != 0) {
            return err;
        }
        done += chunk.size();
        if (const int err = StartWriteBack(fd, start, static_cast<off_t>(done), dropped);
            err != 0) {
            return err;
        }
    }
    return 0;
}

// Writes, flushes and closes a second descriptor of the file, so that a failure reported only
// by close() is seen before the rename while the lock, held by the first, stays.
int WriteAndFlush(int fd, std::string_view content, Progress* progress)
{
    FileDescriptor writer(::dup(fd));
    if (writer.Get() < 0) {
        return errno;
    }
    int err = WriteNewFile(writer.Get(), content, progress);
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

// The in-place rewrite, for a file that a new file cannot replace with all it carries. Takes
// the lock every save of the file takes, on the file the name names once the lock is held.
void RewriteInPlace(const std::filesystem::path& target, std::string_view content,
                    Progress* progress)
{
    FileDescriptor fd = LockNamedFile(target, progress);
    if (fd.Get() < 0) {
        ThrowFileError(errno, target);
    }
    struct stat st
    {};
    if (::fstat(fd.Get(), &st) != 0) {
        ThrowFileError(errno, target);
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

// A rename refused for a reason that the in-place rewrite of an existing target does not
// meet: a folder that lets nobody but a file's owner replace it (sticky), a bind-mounted file.
bool RenameRefused(int err)
{
    return err == EACCES || err == EPERM || err == EBUSY;
}

// The atomic way: a temporary file beside the target, renamed over it. Returns false, having
// removed its temporary file, where an existing target is better rewritten in place: it has
// other hard links (a rename would part them), the new file cannot carry its owner, group,
// mode, ACL and extended attributes, the folder takes no new file (or none of a name that
// long), or it refuses the rename (sticky folder, bind mount).
bool ReplaceThroughTemporary(const Target& target, std::string_view content, Progress* progress)
{
    if (target.former && target.former->st_nlink > 1) {
        return false;
    }
    int refusal = 0;
    std::optional<TemporaryFile> temporary = TemporaryFile::Create(target.path, refusal);
    if (!temporary) {
        if (!target.former) {
            ThrowFileError(refusal, target.path); // nothing to rewrite in place
        }
        return false;
    }
    int err = WriteAndFlush(temporary->Get(), content, progress);
    if (err != 0) {
        ThrowFileError(err, target.path);
    }
    // Its content whole, the file may now be as open to others as the former one was.
    if (target.former) {
        if (!detail::CarryAttributes(temporary->Get(), target.path, *target.former)) {
            return false;
        }
    } else if ((err = detail::GiveNewFileMode(temporary->Get())) != 0) {
        ThrowFileError(err, target.path);
    }
    if (::fsync(temporary->Get()) != 0) {
        ThrowFileError(errno, target.path);
    }
    ThrowIfStopRequested(progress);
    // Held until the rename is done, so that an in-place rewrite of the former file finishes
    // first or finds the new file under the name.
    const FileDescriptor lock =
        target.former ? LockNamedFile(target.path, progress) : FileDescriptor();
    if (::rename(temporary->Path().c_str(), target.path.c_str()) != 0) {
        err = errno;
        if (target.former && RenameRefused(err)) {
            return false;
        }
        ThrowFileError(err, target.path);
    }
    temporary->Commit();
    SyncFolder(detail::FolderOf(target.path));
    detail::RemoveStaleTemporaries(target.path);
    return true;
}

} // namespace

void WriteFileSafely(const std::filesystem::path& file, std::string_view content,
                     Progress* progress)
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
