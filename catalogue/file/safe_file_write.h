#pragma once

// Public edge of the file layer: the safe write a save makes.

#include <filesystem>
#include <functional>
#include <string_view>

#include "catalogue/error.h"
#include "catalogue/progress.h"

namespace catalogue {

// How WriteFileSafely is asked to go about it; the defaults are a plain write.
struct WriteOptions
{
    // May stop the write (see WriteFileSafely) and is advanced by the bytes written.
    Progress* progress = nullptr;
    // When set, called once the existing target is open and locked, before anything of it is
    // replaced, with its descriptor (-1 when the name names no file any more): false ends the
    // write with nothing replaced, throwing FileChangedMeanwhile. For a caller that knows what
    // the file should still be (its size, its time, its identity) and must not overwrite what
    // another program put there since. Not called for a target that did not exist at the start.
    std::function<bool(int fd)> stillExpected;
    // When set, called once the content is in place and flushed, with a descriptor of the file
    // that now holds it under the name (the temporary just renamed, or the file rewritten in
    // place, still locked; it may be open for writing only): for a caller that remembers what it
    // wrote without opening the name again, where another program may have put a file since.
    // Not called when the write fails.
    std::function<void(int fd)> written;
};

// Replaces the whole content of `file` with `content` so that a failure, or the process being
// killed at any moment, never destroys the former file: a temporary file is written in the
// same folder, flushed to disk and renamed over the target, and the folder is flushed after.
// The temporary is created owner-only (0600) whatever the umask. Once its content is whole,
// the existing target is locked (below) and, under the lock, its owner, group, extended
// attributes (its ACL among them), mode and harmless inode flags (nodump, noatime, nocompress,
// compress, sync, dirsync, notail) are read as they are then and given to the temporary, just
// before the rename: a change made to them while the save ran is kept. A new file gets 0666
// less the umask. Extended attributes the user cannot list (trusted.*, which only root sees) are
// not carried.
// A symbolic link in the last part of the name is written through where the kernel would
// follow it: in a sticky folder that everybody may write, only a link of the user's own or of
// the folder's owner (else "File access denied", nothing written).
// Every write of an existing file first opens it for writing and takes its lock: an exclusive
// flock (which older copies of the program take alone) and an open-file-description write
// lock on the whole file, which meets other programs' POSIX (fcntl, lockf) and OFD locks. A
// lease another program holds on the file makes the open fail and starts its break; the open
// is tried again. Once the lock is held the name is checked to still name that file (else it
// starts again), so two writes of one name take turns, whichever way each goes, and the last
// one to finish wins. The lease and the locks are waited for at most a few seconds in all;
// another program holding one longer ends the write with "File is in use by another program"
// and the file as it was: nothing is renamed or rewritten without the lock (on a file system
// that holds no such locks, the write goes on without them). A write also locks its temporary
// file until the rename; a successful write then removes the temporary files that earlier,
// killed writes to the same target left behind, those it can lock and whose name checks out as
// theirs (on a file system without locks it leaves them). Throws Error:
//   an empty name, a loop of symbolic links: "Invalid filename";
//   an existing target that is no regular file (a folder, a FIFO, a device, a socket) or that
//     the user may not write (an append-only or immutable file among them): "File access
//     denied", the target left as it is;
//   a failed create/write/flush/rename: the FileErrorMessage of its errno ("Disk full" for no
//     space or a file size limit, ...); the former file is then as it was and no temporary
//     remains;
//   FileChangedMeanwhile, when `stillExpected` says so.
// An existing target is rewritten in place instead, when a rename cannot keep what it is: it
// has several hard links (all its names then see the new content), the new file cannot carry
// its owner, group, mode, ACL, attributes or inode flags (another user's file, a group the user
// is not in, data journalling, no copy-on-write), the folder takes no new file (or none of a
// name that long, or none it could remove again: an append-only folder), or the folder refuses
// the rename (a sticky folder and another user's file, a bind-mounted file). Before the first
// former byte is overwritten, the new content stands whole and flushed in a redo copy, owner-
// only: the temporary itself, renamed to a name that says the file's device and inode, where
// the folder takes a new file, else a copy in the folder SetRedoFolder gave (none is made in an
// append-only folder). It is removed once the rewrite is flushed; a rewrite cut short by a kill
// or a crash is finished by the next Load of the file from it (record_reader.h), so the file
// then reads as the old or the new content. Without a redo folder set, a folder that takes no
// new file gets the rewrite without a redo copy, and a kill during it can leave a mix. The room
// for a larger size is made before the first former byte is overwritten (reserved with
// fallocate, or else by writing the part beyond the former end first and cutting the file back
// on failure), so a file size limit or a full disk refuses it with "Disk full" and the former
// content whole. A failure of the rewrite itself (an I/O error) leaves the redo copy for the
// next Load; a process reading the file meanwhile without that Load can see a mix.
// `progress`, when given, may stop the write: it is asked between chunks of a few MB, while a
// lock is waited for, and before the rename (an in-place rewrite: until it begins to overwrite
// the former bytes). A stop then throws Cancelled, leaving exactly what a failure leaves (the
// former file as it was, no temporary file). The progress is advanced by the bytes written to
// the temporary file or redo copy (its total is the caller's to set).
// The temporary file's bytes go to the disk while later ones are written, and those already on
// disk are dropped from the page cache, so a large write holds a few tens of MB of it in memory
// rather than all of it, and the new file is then mostly not cached.
void WriteFileSafely(const std::filesystem::path& file, std::string_view content,
                     const WriteOptions& options);
void WriteFileSafely(const std::filesystem::path& file, std::string_view content,
                     Progress* progress = nullptr);

// The folder, of the user's own, where an in-place rewrite keeps its redo copy when the file's
// own folder takes none; created owner-only (0700) when first needed. The windows set it at
// start-up; empty (the default) for none. May be called from any thread.
void SetRedoFolder(const std::filesystem::path& folder);

} // namespace catalogue
