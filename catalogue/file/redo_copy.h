#pragma once

// Internal to the file layer: not part of the public interface.

#include <filesystem>
#include <optional>
#include <system_error>

#include <sys/stat.h>

#include "catalogue/file/file_descriptor.h"
#include "catalogue/file/temporary_file.h"

namespace catalogue::detail {

// A redo copy: the whole new content of an in-place rewrite, flushed before the first former
// byte is overwritten, under a name that says which file it is for (its path and its device
// and inode), so that a rewrite cut short by a kill or a crash can be finished by the next
// Load. It lies beside the file (".<name>.kloverin-redo-<device>-<inode>") where the folder
// takes a new file, else in the folder set by SetRedoFolder
// ("<hash of the path>-<device>-<inode>.kloverin-redo"). Owner-only (0600), and locked (flock)
// while its save runs.
class RedoCopy
{
public:
    // Renames `temporary`, whose content is whole and flushed, to `path` (replacing a stale
    // redo copy of the same file) and flushes the folder, into `made`.
    static std::error_code Promote(TemporaryFile& temporary, const std::filesystem::path& path,
                                   std::optional<RedoCopy>& made);

    RedoCopy(std::filesystem::path path, FileDescriptor fd);
    // Removed unless the rewrite began and did not finish: then it is what finishes it.
    ~RedoCopy();
    RedoCopy(RedoCopy&& other) noexcept;
    RedoCopy& operator=(RedoCopy&&) = delete;
    RedoCopy(const RedoCopy&) = delete;
    RedoCopy& operator=(const RedoCopy&) = delete;

    // The first former byte is about to be overwritten: from now on only Finish removes it.
    void Begin() { begun_ = true; }
    // The rewrite is flushed: the copy is removed, and its folder flushed.
    void Finish();

private:
    std::filesystem::path path_;
    FileDescriptor fd_;
    bool begun_ = false;
    bool finished_ = false;
};

// The redo copy's name beside `target`, for the file of stat `st`.
std::filesystem::path BesideRedoPath(const std::filesystem::path& target, const struct stat& st);

// Keeps the folder SetRedoFolder gives.
void StoreRedoFolder(const std::filesystem::path& folder);

// The folder SetRedoFolder gave, as it is: nothing is made.
std::filesystem::path StoredRedoFolder();

// The folder for redo copies where the file's own folder takes none, created owner-only (0700)
// with the folders above it when missing; empty when none was set or it cannot be made.
std::filesystem::path UsableRedoFolder();

// The redo copy's name in the redo folder `folder` for `target` (a path without links, as
// std::filesystem::canonical gives it), the file of stat `st`.
std::filesystem::path FolderRedoPath(const std::filesystem::path& folder,
                                     const std::filesystem::path& target, const struct stat& st);

// Removes the redo copies of the file of stat `st` named `target`: a save that replaced it
// through a rename leaves none that could later be taken for a new file's; then the stale ones
// of the name (RemoveStaleRedoCopies).
void RemoveRedoCopies(const std::filesystem::path& target, const struct stat& st);

// Removes the redo copies of the name `file` left for a file it no longer names: those of an
// identity other than `st`'s whose save no longer runs (their lock is free). A copy of the file it
// names now, or one still held, stays.
void RemoveStaleRedoCopies(const std::filesystem::path& file, const struct stat& st);

// For a reader of `file`: finds a redo copy of the file it names, one of this user's own
// (catalogue/file/own_file.h; beside a file another user owns, that owner's too); another's
// is never read nor renamed, and a stale one is removed only when ours. With none, nothing is done
// and `readFrom` stays empty. When one's save still runs, or `mayWrite` is false, or the file
// cannot be written or locked, `readFrom` gets the redo copy open for reading: its content is
// what the file is about to hold. Otherwise the rewrite is finished under the save's lock, the
// copy removed, and `finished` set; the caller then reads the file itself. Nothing fails: a redo
// copy that cannot be used is left as it is.
void FinishInterruptedRewrite(const std::filesystem::path& file, bool mayWrite,
                              FileDescriptor& readFrom, bool& finished);

} // namespace catalogue::detail
