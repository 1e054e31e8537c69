#include "catalogue/file/safe_file_write.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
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
#include "catalogue/file/overwrite.h"
#include "catalogue/file/redo_copy.h"
#include "catalogue/file/temporary_file.h"

namespace catalogue {

namespace {

using detail::FileDescriptor;
using detail::FileFault;
using detail::SystemError;
using detail::TemporaryFile;

// Every step below returns its failure (file_error.h); WriteFileSafely throws it.

using detail::RedoCopy;
using detail::StopAsked;
using detail::WriteAllAt;
using detail::WriteChunk;

// How often a save starts again when the name is swapped under it each time.
constexpr int NameRaceAttempts = 100;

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

// What LockNamedFile does when the name names no file.
enum class IfUnopened
{
    Fails,        // that is the failure: the rewrite needs the file
    GoesUnlocked, // nothing to lock: the rename puts a file under the name either way
};

// Opens the file `path` names for writing, into `fd`. Another program's lease on it makes the
// open fail with EWOULDBLOCK and starts to break the lease: the open is tried again until
// `deadline`, and FileFault::InUse returned after it.
std::error_code OpenForWriting(const std::filesystem::path& path, Progress* progress,
                               detail::LockDeadline deadline, FileDescriptor& fd)
{
    while (true) {
        // O_NONBLOCK keeps a FIFO put in the file's place from hanging the open and a lease
        // from blocking it; regular files ignore it otherwise.
        fd = FileDescriptor(::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
        if (fd.Get() >= 0) {
            return {};
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            return SystemError(errno);
        }
        if (const std::error_code err = detail::PauseUntilRetry(progress, deadline)) {
            return err;
        }
    }
}

// The existing file that `path` names, open for writing and locked (LockExclusively), into
// `locked`, the name checked to still name it once the lock is held (another save may have
// renamed a new file over it meanwhile). Every save of the file takes this lock before it
// changes what the name holds, so two saves take turns and the one that finishes last wins.
// The whole wait, for a lease and the locks, is bounded by one deadline. With
// IfUnopened::GoesUnlocked a name that names no file any more leaves `locked` empty; every other
// failure is returned (FileFault::InUse, FileFault::AccessDenied for a name swapped to what is no
// regular file), so nothing is replaced without the lock.
std::error_code LockNamedFile(const std::filesystem::path& path, Progress* progress,
                              IfUnopened ifUnopened, FileDescriptor& locked)
{
    const detail::LockDeadline deadline = std::chrono::steady_clock::now() + detail::LockWait;
    for (int attempt = 0; attempt < NameRaceAttempts; ++attempt) {
        FileDescriptor fd;
        if (const std::error_code err = OpenForWriting(path, progress, deadline, fd)) {
            const bool gone = err == std::errc::no_such_file_or_directory;
            return gone && ifUnopened == IfUnopened::GoesUnlocked ? std::error_code() : err;
        }
        struct stat held
        {};
        if (::fstat(fd.Get(), &held) != 0) {
            return SystemError(errno);
        }
        if (!S_ISREG(held.st_mode)) {
            return FileFault::AccessDenied;
        }
        if (const std::error_code err = detail::LockExclusively(fd.Get(), progress, deadline)) {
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

// A rename refused for a reason that the in-place rewrite of an existing target does not
// meet: a folder that lets nobody but a file's owner replace it (sticky), a bind-mounted file.
bool RenameRefused(std::error_code err)
{
    return err == std::errc::permission_denied || err == std::errc::operation_not_permitted ||
           err == std::errc::device_or_resource_busy;
}

// Tells the caller which file now holds the content (WriteOptions::written).
void TellWritten(const WriteOptions& options, int fd)
{
    if (options.written) {
        options.written(fd);
    }
}

// The in-place rewrite of the locked file `locked`, for a file that a new file cannot replace
// with all it carries. `redo`, when there is one, holds the whole new content, flushed: from the
// first former byte overwritten until the rewrite is flushed it is what a Load finishes the
// rewrite from, should the process be killed meanwhile.
std::error_code RewriteInPlace(FileDescriptor& locked, std::string_view content,
                               std::optional<RedoCopy>& redo, const WriteOptions& options)
{
    const Progress* const progress = options.progress;
    struct stat st
    {};
    if (::fstat(locked.Get(), &st) != 0) {
        return SystemError(errno);
    }
    // Once the first former byte is overwritten, stopping would leave a mix: the last chance.
    if (const std::error_code stop = StopAsked(progress)) {
        return stop;
    }
    const auto former = static_cast<std::size_t>(st.st_size);
    if (const std::error_code err = detail::GrowFirst(locked.Get(), content, former)) {
        return err;
    }
    if (redo) {
        redo->Begin();
    }
    std::error_code err = detail::OverwriteGrown(locked.Get(), content, former);
    // The rewrite is flushed: its redo copy goes while the lock is still held, so that the save
    // has ended, copy and all, before another save of the file can begin.
    if (!err && redo) {
        redo->Finish();
        redo.reset(); // its blocks are given back now, not after the lock is let go
    }
    if (!err) {
        TellWritten(options, locked.Get());
        const int closeErr = locked.Close();
        err = closeErr == 0 ? std::error_code() : SystemError(closeErr);
    }
    return err;
}

// Whether the caller's check of the locked file (-1: the name names none now) lets the write go.
std::error_code CheckExpected(const WriteOptions& options, int fd)
{
    return !options.stillExpected || options.stillExpected(fd) ? std::error_code()
                                                               : FileFault::Changed;
}

// The rewrite of a file whose folder takes no new file, or none that it could remove again (an
// append-only folder): its redo copy is written in the redo folder (SetRedoFolder) before the
// file is locked; without one the file is rewritten in place with none.
std::error_code RewriteFromRedoFolder(const Target& target, std::string_view content,
                                      const WriteOptions& options)
{
    const std::filesystem::path folder = detail::UsableRedoFolder();
    // Named for what it becomes once the file's identity is known under the lock.
    const std::filesystem::path pending = folder / "rewrite.kloverin-redo";
    std::optional<TemporaryFile> copy;
    if (!folder.empty() && !TemporaryFile::Create(pending, copy)) {
        if (const std::error_code err = WriteAndFlush(copy->Get(), content, options.progress)) {
            return err;
        }
    }
    if (const std::error_code stop = StopAsked(options.progress)) {
        return stop;
    }
    FileDescriptor lock;
    if (const std::error_code err =
            LockNamedFile(target.path, options.progress, IfUnopened::Fails, lock)) {
        return err;
    }
    if (const std::error_code err = CheckExpected(options, lock.Get())) {
        return err;
    }
    struct stat now
    {};
    if (::fstat(lock.Get(), &now) != 0) {
        return SystemError(errno);
    }
    std::optional<RedoCopy> redo;
    std::error_code unresolved;
    const std::filesystem::path resolved = std::filesystem::canonical(target.path, unresolved);
    if (copy && !unresolved) {
        if (const std::error_code err =
                RedoCopy::Promote(*copy, detail::FolderRedoPath(folder, resolved, now), redo)) {
            return err;
        }
    }
    copy.reset();
    detail::RemoveStaleTemporaries(pending);
    detail::RemoveStaleRedoCopies(target.path, now);
    return RewriteInPlace(lock, content, redo, options);
}

// Puts the temporary, whole and flushed, under the name of a file that does not exist (any
// more): with the mode a new file gets under the umask.
std::error_code RenameAsNewFile(const Target& target, TemporaryFile& temporary, mode_t umask,
                                const WriteOptions& options)
{
    if (const std::error_code err = detail::GiveNewFileMode(temporary.Get(), umask)) {
        return err;
    }
    if (::fsync(temporary.Get()) != 0) {
        return SystemError(errno);
    }
    if (const std::error_code stop = StopAsked(options.progress)) {
        return stop;
    }
    struct stat made
    {};
    if (::fstat(temporary.Get(), &made) != 0) {
        return SystemError(errno);
    }
    if (::rename(temporary.Path().c_str(), target.path.c_str()) != 0) {
        return SystemError(errno);
    }
    TellWritten(options, temporary.Get());
    temporary.Commit();
    SyncFolder(detail::FolderOf(target.path));
    detail::RemoveStaleTemporaries(target.path);
    // The redo copies left for a file of the name that is gone.
    detail::RemoveRedoCopies(target.path, made);
    return {};
}

// The rename of the temporary, whose attributes are those of the locked file of stat `now`, over
// it; `refused` says that the folder refused it (sticky folder, bind mount), nothing changed.
std::error_code RenameOver(const Target& target, TemporaryFile& temporary, const struct stat& now,
                           const WriteOptions& options, bool& refused)
{
    refused = false;
    if (::fsync(temporary.Get()) != 0) {
        return SystemError(errno);
    }
    if (::rename(temporary.Path().c_str(), target.path.c_str()) != 0) {
        const std::error_code err = SystemError(errno);
        refused = RenameRefused(err);
        return refused ? std::error_code() : err;
    }
    TellWritten(options, temporary.Get());
    temporary.Commit();
    SyncFolder(detail::FolderOf(target.path));
    detail::RemoveStaleTemporaries(target.path);
    detail::RemoveRedoCopies(target.path, now);
    return {};
}

// An existing target, its new content whole and flushed in `temporary` beside it. Under the
// file's lock, its attributes are read as they are now and given to the temporary, which is
// renamed over it; where a rename cannot keep what the file is (other hard links, attributes a
// new file cannot carry, a rename refused), the temporary becomes the redo copy of an in-place
// rewrite.
std::error_code ReplaceExisting(const Target& target, TemporaryFile& temporary,
                                std::string_view content, const WriteOptions& options)
{
    if (const std::error_code stop = StopAsked(options.progress)) {
        return stop;
    }
    // Held until the rename is done, so that an in-place rewrite of the former file finishes
    // first or finds the new file under the name.
    FileDescriptor lock;
    if (const std::error_code err =
            LockNamedFile(target.path, options.progress, IfUnopened::GoesUnlocked, lock)) {
        return err;
    }
    if (const std::error_code err = CheckExpected(options, lock.Get())) {
        return err;
    }
    if (lock.Get() < 0) { // removed meanwhile: the new file is a file of its own
        return RenameAsNewFile(target, temporary, detail::CurrentUmask(), options);
    }
    struct stat now
    {};
    if (::fstat(lock.Get(), &now) != 0) {
        return SystemError(errno);
    }
    bool refused = true;
    if (now.st_nlink <= 1 && !detail::CarryAttributes(temporary.Get(), lock.Get(), now)) {
        if (const std::error_code err = RenameOver(target, temporary, now, options, refused)) {
            return err;
        }
    }
    if (!refused) {
        return {};
    }
    std::optional<RedoCopy> redo;
    if (const std::error_code err =
            RedoCopy::Promote(temporary, detail::BesideRedoPath(target.path, now), redo)) {
        return err;
    }
    detail::RemoveStaleRedoCopies(target.path, now);
    return RewriteInPlace(lock, content, redo, options);
}

// The whole write, its failure returned.
std::error_code WriteSafely(const std::filesystem::path& file, std::string_view content,
                            const WriteOptions& options, Target& target)
{
    if (file.empty()) {
        return FileFault::InvalidName;
    }
    if (const std::error_code err = CheckTarget(file, target)) {
        return err;
    }
    // Read once, before any file is made, for the mode a new file gets.
    const mode_t umask = target.former ? mode_t{0} : detail::CurrentUmask();
    // What cannot be removed again is never made.
    if (target.former && detail::IsAppendOnlyFolder(detail::FolderOf(target.path))) {
        return RewriteFromRedoFolder(target, content, options);
    }
    std::optional<TemporaryFile> temporary;
    if (const std::error_code err = TemporaryFile::Create(target.path, temporary)) {
        // Without a former file there is nothing to rewrite in place.
        return target.former && detail::TakesNoNewFile(err)
                   ? RewriteFromRedoFolder(target, content, options)
                   : err;
    }
    if (const std::error_code err = WriteAndFlush(temporary->Get(), content, options.progress)) {
        return err;
    }
    return target.former ? ReplaceExisting(target, *temporary, content, options)
                         : RenameAsNewFile(target, *temporary, umask, options);
}

} // namespace

void WriteFileSafely(const std::filesystem::path& file, std::string_view content,
                     const WriteOptions& options)
{
    Target target;
    if (const std::error_code err = WriteSafely(file, content, options, target)) {
        // Named as the failing step named it: the target, its links followed, once known.
        detail::ThrowFileError(err, target.path.empty() ? file : target.path);
    }
}

void WriteFileSafely(const std::filesystem::path& file, std::string_view content,
                     Progress* progress)
{
    WriteOptions options;
    options.progress = progress;
    WriteFileSafely(file, content, options);
}

void SetRedoFolder(const std::filesystem::path& folder)
{
    detail::StoreRedoFolder(folder);
}

} // namespace catalogue
