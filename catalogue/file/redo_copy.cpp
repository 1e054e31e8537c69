/*
 * Keeps the whole new content of an in-place rewrite in a second file until the rewrite is done,
 * and replays it when the rewrite was cut short. A save goes through Promote, Begin and Finish in
 * that order. A reader enters at FinishInterruptedRewrite, which derives the same names again from
 * the path, device and inode, so both sides must build them alike. The flock on the copy tells a
 * running save from a dead one, since the kernel drops it with the process. Only the redo folder
 * is shared between threads, behind a mutex.
 */
#include "catalogue/file/redo_copy.h"

#include <cerrno>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <unistd.h>

#include "catalogue/file/file_error.h"
#include "catalogue/file/file_lock.h"
#include "catalogue/file/folder.h"
#include "catalogue/file/overwrite.h"
#include "catalogue/file/own_file.h"

namespace catalogue::detail {

namespace {

std::mutex redoFolderGuard;
std::filesystem::path redoFolder;

// The device and inode of the file, hashed to the digits that end a redo copy's name.
std::string IdentityDigits(const struct stat& st, int digits)
{
    // The colon keeps pairs apart: device 1 with inode 23 gives "1:23", device 12 with inode 3
    // gives "12:3", where bare digits would both read "123".
    return Hex(NameHash(std::to_string(st.st_dev) + ':' + std::to_string(st.st_ino)), digits);
}

// Puts a rename or unlink in the folder on disk. Best effort: a folder that cannot be opened or
// flushed is passed over.
void SyncFolderOf(const std::filesystem::path& file)
{
    const int fd = ::open(FolderOf(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Uses lstat, so a link put under the name counts as another file. A name that is gone gives
// false.
bool StillNamed(int fd, const std::filesystem::path& path)
{
    struct stat held
    {};
    struct stat named
    {};
    return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// Overwrites the locked file `target` with the content of the redo copy `redo`.
std::error_code CopyRedoInto(int redo, int target)
{
    struct stat copy
    {};
    struct stat former
    {};
    if (::fstat(redo, &copy) != 0 || ::fstat(target, &former) != 0) {
        return SystemError(errno);
    }
    const auto size = static_cast<std::size_t>(copy.st_size);
    void* mapped = nullptr;
    // mmap refuses a length of 0, so an empty copy is left unmapped and becomes an empty view.
    if (size > 0) {
        mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, redo, 0);
        if (mapped == MAP_FAILED) {
            return SystemError(errno);
        }
    }
    const std::string_view content(static_cast<const char*>(mapped), size);
    // The size before GrowFirst runs; both steps get this same value, although the file may have
    // grown in between.
    const auto formerSize = static_cast<std::size_t>(former.st_size);
    std::error_code err = GrowFirst(target, content, formerSize);
    if (!err) {
        err = OverwriteGrown(target, content, formerSize);
    }
    if (mapped != nullptr) {
        ::munmap(mapped, size);
    }
    return err;
}

// What a reader does with the redo copy `redo` at `path` of the file `file` (stat `st`).
void UseRedoCopy(const std::filesystem::path& file, const struct stat& st,
                 const std::filesystem::path& path, bool mayWrite, FileDescriptor& redo,
                 FileDescriptor& readFrom, bool& finished)
{
    // Its save still runs (it holds the lock), or the file may not be changed: read what it is
    // about to be.
    if (!mayWrite || ::flock(redo.Get(), LOCK_EX | LOCK_NB) != 0) {
        // The open descriptor keeps the content readable even after the running save unlinks the
        // name.
        readFrom = std::move(redo);
        return;
    }
    // No O_TRUNC: the former content has to stay until GrowFirst has succeeded.
    FileDescriptor target(::open(file.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat held
    {};
    // The name may have been given to another file since `st` was read, and this copy must not be
    // written into that one. On a mismatch or a failed lock the reader gets the copy instead.
    if (target.Get() < 0 || ::fstat(target.Get(), &held) != 0 || held.st_dev != st.st_dev ||
        held.st_ino != st.st_ino || LockExclusively(target.Get(), nullptr)) {
        readFrom = std::move(redo);
        return;
    }
    // Under the file's lock no save runs: a copy still named is still to be finished.
    if (!StillNamed(redo.Get(), path)) {
        // The save ended between the lookup and the lock. Both outputs stay as they were, which
        // sends the reader to the file itself.
        return;
    }
    // The copy loses its name only after the overwrite and the close both succeeded. After a
    // failure it stays, so that a later reader can try again.
    if (CopyRedoInto(redo.Get(), target.Get()) || target.Close() != 0) {
        readFrom = std::move(redo);
        return;
    }
    ::unlink(path.c_str());
    SyncFolderOf(path);
    finished = true;
}

// Removes the entries of `folder` that `isStale` picks by their name, where they are redo copies
// of ours (OpenOwnFile, with `alsoOwner`) that no save holds (their lock is free) and still the
// files so named once locked.
template <class IsStale>
void RemoveUnheld(const std::filesystem::path& folder, std::optional<uid_t> alsoOwner,
                  const IsStale& isStale)
{
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        // Names are sorted out first, so unrelated files in the folder are never opened or locked.
        if (!isStale(std::string_view(entry->d_name))) {
            continue;
        }
        OwnFile found = OwnFile::Missing;
        // Lives for one turn of the loop, so the lock is held across the unlink and let go before
        // the next entry.
        const FileDescriptor fd = OpenOwnFile(folder / entry->d_name, O_RDONLY, found, alsoOwner);
        struct stat held
        {};
        struct stat named
        {};
        // Between the open and the lock a save may have renamed a new copy over this name, hence
        // the second look at device and inode.
        if (found == OwnFile::Opened && ::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0 &&
            ::fstat(fd.Get(), &held) == 0 &&
            ::fstatat(::dirfd(dir), entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
        }
    }
    ::closedir(dir);
}

// Whether `entry` is named as a redo copy of `prefix` + digits + `suffix` whose `digits`
// identity digits are other than `current`.
bool NamesOtherIdentity(std::string_view entry, std::string_view prefix, std::string_view suffix,
                        const std::string& current)
{
    // The exact length keeps prefix and suffix from overlapping and the substr in range: a prefix
    // of 17, 16 digits and a suffix of 14 admit only names of 47 characters.
    if (entry.size() != prefix.size() + current.size() + suffix.size() ||
        !entry.starts_with(prefix) || !entry.ends_with(suffix)) {
        return false;
    }
    const std::string_view digits = entry.substr(prefix.size(), current.size());
    return digits.find_first_not_of("0123456789abcdef") == std::string_view::npos &&
           digits != current;
}

} // namespace

void StoreRedoFolder(const std::filesystem::path& folder)
{
    const std::lock_guard<std::mutex> lock(redoFolderGuard);
    redoFolder = folder;
}

std::error_code RedoCopy::Promote(TemporaryFile& temporary, const std::filesystem::path& path,
                                  std::optional<RedoCopy>& made)
{
    // Owner-only whatever the temporary was given meanwhile.
    if (::fchmod(temporary.Get(), 0600) != 0 ||
        ::rename(temporary.Path().c_str(), path.c_str()) != 0) {
        return SystemError(errno);
    }
    // From here the RedoCopy removes the file; on the failures above, `made` stays empty.
    made.emplace(path, temporary.Release());
    // The new name must be on disk before the first former byte is overwritten, or a crash could
    // leave a mixed file and no copy to find.
    SyncFolderOf(path);
    return {};
}

RedoCopy::RedoCopy(std::filesystem::path path, FileDescriptor fd)
    : path_(std::move(path)), fd_(std::move(fd))
{}

// The source gets both flags set, so its destructor does not unlink the file the new object now
// answers for.
RedoCopy::RedoCopy(RedoCopy&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::move(other.fd_)),
      begun_(std::exchange(other.begun_, true)), finished_(std::exchange(other.finished_, true))
{}

RedoCopy::~RedoCopy()
{
    // Not begun means no former byte was overwritten, so the copy is of no use. The unlink runs
    // before `fd_` is closed.
    if (!begun_ && !finished_) {
        ::unlink(path_.c_str());
    }
}

void RedoCopy::Finish()
{
    finished_ = true;
    ::unlink(path_.c_str());
    // Without the flush a crash could bring the name back, and a later Load would replay the copy.
    SyncFolderOf(path_);
}

std::filesystem::path BesideRedoPath(const std::filesystem::path& target, const struct stat& st)
{
    // RemoveStaleRedoCopies rebuilds this prefix and the count of 11 digits; change them together.
    return FolderOf(target) /
           (TemporaryPrefix(target.filename().string()) + "redo-" + IdentityDigits(st, 11));
}

std::filesystem::path StoredRedoFolder()
{
    // The returned copy is made before the lock is let go.
    const std::lock_guard<std::mutex> lock(redoFolderGuard);
    return redoFolder;
}

std::filesystem::path UsableRedoFolder()
{
    std::filesystem::path folder = StoredRedoFolder();
    if (folder.empty()) {
        return folder;
    }
    // A failure here needs no report: the mkdir below then fails too.
    std::error_code ignored;
    std::filesystem::create_directories(folder.parent_path(), ignored);
    // EEXIST is the usual case once a first save has made the folder.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return {};
    }
    return folder;
}

std::filesystem::path FolderRedoPath(const std::filesystem::path& folder,
                                     const std::filesystem::path& target, const struct stat& st)
{
    // One folder serves files from many places, so the whole path is hashed: two files of the same
    // name in different folders get different prefixes.
    return folder /
           (Hex(NameHash(target.string()), 16) + '-' + IdentityDigits(st, 16) + ".kloverin-redo");
}

void RemoveRedoCopies(const std::filesystem::path& target, const struct stat& st)
{
    RemoveOwnFile(BesideRedoPath(target, st), st.st_uid);
    std::error_code unresolved;
    const std::filesystem::path resolved = std::filesystem::canonical(target, unresolved);
    const std::filesystem::path folder = StoredRedoFolder();
    if (!unresolved && !folder.empty()) {
        RemoveOwnFile(FolderRedoPath(folder, resolved, st));
    }
    // `st` may describe the file just replaced. The stale check needs the identity the name has
    // now, or it would take the current file's copy for a stale one.
    struct stat now
    {};
    if (!unresolved && ::stat(resolved.c_str(), &now) == 0) {
        RemoveStaleRedoCopies(resolved, now);
    }
}

void RemoveStaleRedoCopies(const std::filesystem::path& file, const struct stat& st)
{
    std::error_code unresolved;
    const std::filesystem::path target = std::filesystem::canonical(file, unresolved);
    if (unresolved) {
        return;
    }
    const std::string beside = TemporaryPrefix(target.filename().string()) + "redo-";
    const std::string besideDigits = IdentityDigits(st, 11);
    // The empty suffix fits the names beside the file, which end in their digits.
    RemoveUnheld(FolderOf(target), st.st_uid, [&](std::string_view entry) {
        return NamesOtherIdentity(entry, beside, {}, besideDigits);
    });
    const std::filesystem::path folder = StoredRedoFolder();
    if (folder.empty()) {
        return;
    }
    const std::string named = Hex(NameHash(target.string()), 16) + '-';
    const std::string folderDigits = IdentityDigits(st, 16);
    // No other owner is admitted here, unlike beside the file.
    RemoveUnheld(folder, std::nullopt, [&](std::string_view entry) {
        return NamesOtherIdentity(entry, named, ".kloverin-redo", folderDigits);
    });
}

void FinishInterruptedRewrite(const std::filesystem::path& file, bool mayWrite,
                              FileDescriptor& readFrom, bool& finished)
{
    finished = false;
    std::error_code unresolved;
    const std::filesystem::path resolved = std::filesystem::canonical(file, unresolved);
    struct stat st
    {};
    // The identity read here picks the copy's name, and UseRedoCopy compares it again once the
    // file is open.
    if (unresolved || ::stat(resolved.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return;
    }
    if (mayWrite) {
        RemoveStaleRedoCopies(resolved, st);
    }
    // Beside a file another user owns, the copy a save of its owner's left is the owner's.
    struct Candidate
    {
        std::filesystem::path path;
        std::optional<uid_t> alsoOwner;
    } candidates[] = {{BesideRedoPath(resolved, st), st.st_uid}, {}};
    // Only looked up: a read makes no folder.
    if (const std::filesystem::path folder = StoredRedoFolder(); !folder.empty()) {
        candidates[1].path = FolderRedoPath(folder, resolved, st);
    }
    for (const Candidate& candidate : candidates) {
        // The second path stays empty when no redo folder is set.
        if (candidate.path.empty()) {
            continue;
        }
        OwnFile found = OwnFile::Missing;
        FileDescriptor redo = OpenOwnFile(candidate.path, O_RDONLY, found, candidate.alsoOwner);
        // The first copy that opens settles it, beside the file before the redo folder, even if
        // UseRedoCopy then finds nothing left to do.
        if (found == OwnFile::Opened) {
            UseRedoCopy(resolved, st, candidate.path, mayWrite, redo, readFrom, finished);
            return;
        }
    }
}

} // namespace catalogue::detail
