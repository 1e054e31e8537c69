#include "catalogue/file/safe_file_write.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "catalogue/file/file_attributes.h"
#include "catalogue/file/file_descriptor.h"
#include "catalogue/file/file_error.h"
#include "catalogue/file/file_lock.h"
#include "catalogue/file/folder.h"
#include "catalogue/file/temporary_file.h"

namespace catalogue {

namespace {

using detail::FileDescriptor;
using detail::FileFault;
using detail::SystemError;
using detail::TemporaryFile;

// Every step below returns its failure (file_error.h); WriteFileSafely throws it.

std::error_code StopAsked(const Progress* progress)
{
    return progress != nullptr && progress->StopRequested() ? FileFault::Stopped
                                                            : std::error_code();
}

// A stop asked for is heard after each chunk of this size.
constexpr std::size_t WriteChunk = std::size_t{4} << 20;

// How often a save starts again when the name is swapped under it each time.
constexpr int NameRaceAttempts = 100;

// Writes `data` at `offset`; a write that makes no progress counts as no space. Stops before a
// chunk once `progress` asks to, and advances it by the bytes written.
std::error_code WriteAllAt(int fd, std::string_view data, off_t offset,
                           Progress* progress = nullptr)
{
    while (!data.empty()) {
        if (const std::error_code stop = StopAsked(progress)) {
            return stop;
        }
        const ssize_t n = ::pwrite(fd, data.data(), std::min(data.size(), WriteChunk), offset);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return SystemError(errno);
        }
        if (n == 0) {
            return SystemError(ENOSPC);
        }
        data.remove_prefix(static_cast<std::size_t>(n));
        offset += n;
        if (progress != nullptr) {
            progress->Advance(static_cast<std::uint64_t>(n));
        }
    }
    return {};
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

// Follows symbolic links in the last component of `path` so that a save writes through them,
// where the kernel would follow them; the folders on the way are left to the kernel.
std::error_code ResolveLinks(std::filesystem::path& path)
{
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st
        {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            return {};
        }
        if (!MayFollow(path, st)) {
            return FileFault::AccessDenied;
        }
        std::error_code unread;
        const std::filesystem::path next = std::filesystem::read_symlink(path, unread);
        if (unread) {
            return {}; // the system call on the name then fails for itself
        }
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    return SystemError(ELOOP);
}

// The file a write replaces, its links followed; `former` is set when it exists.
struct Target
{
    std::filesystem::path path;
    std::optional<struct stat> former;
};

// The target of `file`, into `target`. Refuses, before anything is written, a target that is no
// regular file (a folder, a FIFO, a device or a socket is left as it is) or that the user may
// not write.
std::error_code CheckTarget(const std::filesystem::path& file, Target& target)
{
    target = Target{file, std::nullopt};
    if (const std::error_code err = ResolveLinks(target.path)) {
        return err;
    }
    struct stat st
    {};
    if (::stat(target.path.c_str(), &st) != 0) {
        return errno == ENOENT ? std::error_code() : SystemError(errno);
    }
    if (!S_ISREG(st.st_mode)) {
        return FileFault::AccessDenied;
    }
    if (::faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS) != 0) {
        return SystemError(errno);
    }
    target.former = st;
    return {};
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// What LockNamedFile does when the name names no file that can be opened for writing.
enum class IfUnopened
{
    Fails,        // that is the failure: the rewrite needs the file
    GoesUnlocked, // nothing to lock: the rename puts a file under the name either way
};

// The existing file that `path` names, open for writing and locked, into `locked`, the name
// checked to still name it once the lock is held (another save may have renamed a new file over
// it meanwhile). Every save of the file takes this lock before it changes what the name holds,
// so two saves take turns and the one that finishes last wins. Fails with what LockExclusively
// returns, and FileFault::AccessDenied for a name swapped to what is no regular file.
std::error_code LockNamedFile(const std::filesystem::path& path, Progress* progress,
                              IfUnopened ifUnopened, FileDescriptor& locked)
{
    for (int attempt = 0; attempt < NameRaceAttempts; ++attempt) {
        // O_NONBLOCK keeps a FIFO put in the file's place from hanging the open; regular files
        // ignore it. Checked to be a regular file before a byte is written or locked.
        FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
        if (fd.Get() < 0) {
            return ifUnopened == IfUnopened::Fails ? SystemError(errno) : std::error_code();
        }
        struct stat held
        {};
        if (::fstat(fd.Get(), &held) != 0) {
            return SystemError(errno);
        }
        if (!S_ISREG(held.st_mode)) {
            return FileFault::AccessDenied;
        }
        if (const std::error_code err = detail::LockExclusively(fd.Get(), progress)) {
            return err;
        }
        struct stat named
        {};
        if (::stat(path.c_str(), &named) == 0 && SameFile(held, named)) {
            locked = std::move(fd);
            return {};
        }
    }
    return SystemError(EAGAIN);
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
// the rest is still being written. Returns a failed write-back: that failure is reported here
// and no longer to the fsync of this open file, so it is the write's failure.
std::error_code StartWriteBack(int fd, off_t start, off_t end, off_t& dropped)
{
#ifdef __linux__
    if (::sync_file_range(fd, start, end - start, SYNC_FILE_RANGE_WRITE) != 0) {
        return WriteBackUnsupported(errno) ? std::error_code() : SystemError(errno);
    }
    if (end - dropped >= 2 * WriteBehind) {
        const off_t upTo = end - WriteBehind;
        if (::sync_file_range(fd, dropped, upTo - dropped,
                              SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                                  SYNC_FILE_RANGE_WAIT_AFTER) != 0) {
            return WriteBackUnsupported(errno) ? std::error_code() : SystemError(errno);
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
    return {};
}

// Writes `content` from the start of the new file `fd`, a chunk at a time, each chunk's
// write-back started as it is written (StartWriteBack).
std::error_code WriteNewFile(int fd, std::string_view content, Progress* progress)
{
    off_t dropped = 0;
    for (std::size_t done = 0; done < content.size();) {
        const std::string_view chunk = content.substr(done, WriteChunk);
        const auto start = static_cast<off_t>(done);
        if (const std::error_code err = WriteAllAt(fd, chunk, start, progress)) {
            return err;
        }
        done += chunk.size();
        if (const std::error_code err =
                StartWriteBack(fd, start, static_cast<off_t>(done), dropped)) {
            return err;
        }
    }
    return {};
}

// Writes, flushes and closes a second descriptor of the file, so that a failure reported only
// by close() is seen before the rename while the lock, held by the first, stays.
std::error_code WriteAndFlush(int fd, std::string_view content, Progress* progress)
{
    FileDescriptor writer(::dup(fd));
    if (writer.Get() < 0) {
        return SystemError(errno);
    }
    std::error_code err = WriteNewFile(writer.Get(), content, progress);
    if (!err && ::fsync(writer.Get()) != 0) {
        err = SystemError(errno);
    }
    const int closeErr = writer.Close();
    return err || closeErr == 0 ? err : SystemError(closeErr);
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
std::error_code GrowFirst(int fd, std::string_view content, std::size_t former)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        content.size() > limit.rlim_cur) {
        return SystemError(EFBIG);
    }
    if (content.size() <= former) {
        return {};
    }
    std::error_code err;
#ifdef __linux__
    if (::fallocate(fd, 0, 0, static_cast<off_t>(content.size())) != 0 && errno != EOPNOTSUPP &&
        errno != ENOSYS) {
        err = SystemError(errno);
    }
#endif
    if (!err) {
        err = WriteAllAt(fd, content.substr(former), static_cast<off_t>(former));
    }
    if (err) {
        [[maybe_unused]] const int ignored = ::ftruncate(fd, static_cast<off_t>(former));
    }
    return err;
}

// The in-place rewrite, for a file that a new file cannot replace with all it carries. Takes
// the lock every save of the file takes, on the file the name names once the lock is held.
std::error_code RewriteInPlace(const std::filesystem::path& target, std::string_view content,
                               Progress* progress)
{
    FileDescriptor fd;
    if (const std::error_code err = LockNamedFile(target, progress, IfUnopened::Fails, fd)) {
        return err;
    }
    struct stat st
    {};
    if (::fstat(fd.Get(), &st) != 0) {
        return SystemError(errno);
    }
    // Once the first former byte is overwritten, stopping would leave a mix: the last chance.
    if (const std::error_code stop = StopAsked(progress)) {
        return stop;
    }
    const auto former = static_cast<std::size_t>(st.st_size);
    std::error_code err = GrowFirst(fd.Get(), content, former);
    if (!err) {
        err = WriteAllAt(fd.Get(), content.substr(0, std::min(former, content.size())), 0);
    }
    if (!err && content.size() < former &&
        ::ftruncate(fd.Get(), static_cast<off_t>(content.size())) != 0) {
        err = SystemError(errno);
    }
    if (!err && ::fsync(fd.Get()) != 0) {
        err = SystemError(errno);
    }
    if (!err) {
        const int closeErr = fd.Close();
        err = closeErr == 0 ? std::error_code() : SystemError(closeErr);
    }
    return err;
}

// A rename refused for a reason that the in-place rewrite of an existing target does not
// meet: a folder that lets nobody but a file's owner replace it (sticky), a bind-mounted file.
bool RenameRefused(std::error_code err)
{
    return err == std::errc::permission_denied || err == std::errc::operation_not_permitted ||
           err == std::errc::device_or_resource_busy;
}

// The atomic way: a temporary file beside the target, renamed over it; `replaced` says whether
// it was. It is not, its temporary file removed, where an existing target is better rewritten
// in place: it has other hard links (a rename would part them), the new file cannot carry its
// owner, group, mode, ACL and extended attributes, the folder takes no new file (or none of a
// name that long), or it refuses the rename (sticky folder, bind mount).
std::error_code ReplaceThroughTemporary(const Target& target, std::string_view content,
                                        mode_t umask, Progress* progress, bool& replaced)
{
    replaced = false;
    if (target.former && target.former->st_nlink > 1) {
        return {};
    }
    std::optional<TemporaryFile> temporary;
    if (const std::error_code err = TemporaryFile::Create(target.path, temporary)) {
        // Without a former file there is nothing to rewrite in place.
        return target.former && detail::TakesNoNewFile(err) ? std::error_code() : err;
    }
    if (const std::error_code err = WriteAndFlush(temporary->Get(), content, progress)) {
        return err;
    }
    // Its content whole, the file may now be as open to others as the former one was.
    if (target.former) {
        if (detail::CarryAttributes(temporary->Get(), target.path, *target.former)) {
            return {};
        }
    } else if (const std::error_code err = detail::GiveNewFileMode(temporary->Get(), umask)) {
        return err;
    }
    if (::fsync(temporary->Get()) != 0) {
        return SystemError(errno);
    }
    if (const std::error_code stop = StopAsked(progress)) {
        return stop;
    }
    // Held until the rename is done, so that an in-place rewrite of the former file finishes
    // first or finds the new file under the name.
    FileDescriptor lock;
    if (target.former) {
        if (const std::error_code err =
                LockNamedFile(target.path, progress, IfUnopened::GoesUnlocked, lock)) {
            return err;
        }
    }
    if (::rename(temporary->Path().c_str(), target.path.c_str()) != 0) {
        const std::error_code err = SystemError(errno);
        return target.former && RenameRefused(err) ? std::error_code() : err;
    }
    temporary->Commit();
    SyncFolder(detail::FolderOf(target.path));
    detail::RemoveStaleTemporaries(target.path);
    replaced = true;
    return {};
}

// The whole write, its failure returned.
std::error_code WriteSafely(const std::filesystem::path& file, std::string_view content,
                            Progress* progress, Target& target)
{
    if (file.empty()) {
        return FileFault::InvalidName;
    }
    if (const std::error_code err = CheckTarget(file, target)) {
        return err;
    }
    // Read once, before any file is made, for the mode a new file gets.
    const mode_t umask = target.former ? mode_t{0} : detail::CurrentUmask();
    bool replaced = false;
    if (const std::error_code err =
            ReplaceThroughTemporary(target, content, umask, progress, replaced)) {
        return err;
    }
    return replaced ? std::error_code() : RewriteInPlace(target.path, content, progress);
}

} // namespace

void WriteFileSafely(const std::filesystem::path& file, std::string_view content,
                     Progress* progress)
{
    Target target;
    if (const std::error_code err = WriteSafely(file, content, progress, target)) {
        // Named as the failing step named it: the target, its links followed, once known.
        detail::ThrowFileError(err, target.path.empty() ? file : target.path);
    }
}

} // namespace catalogue
