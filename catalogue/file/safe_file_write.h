#pragma once

// Public edge of the file layer: the safe write a save makes.

#include <filesystem>
#include <string_view>

#include "catalogue/progress.h"

namespace catalogue {

// Replaces the whole content of `file` with `content` so that a failure, or the process being
// killed at any moment, never destroys the former file: a temporary file is written in the
// same folder, flushed to disk and renamed over the target, and the folder is flushed after.
// The temporary is created owner-only (0600) whatever the umask, and gets the former file's
// owner, group, extended attributes (its ACL among them) and mode only once its content is
// whole, just before the rename; a new file then gets 0666 less the umask.
// A symbolic link in the last part of the name is written through where the kernel would
// follow it: in a sticky folder that everybody may write, only a link of the user's own or of
// the folder's owner (else "File access denied", nothing written).
// Every write of an existing file first takes an exclusive advisory lock on it (flock) and
// checks, once it holds it, that the name still names that file (else it starts again), so two
// writes of one name take turns, whichever way each goes, and the last one to finish wins. The
// lock is waited for at most a few seconds; another program holding it longer ends the write
// with "File is in use by another program" and the file as it was. A write also locks its
// temporary file until the rename; a successful write then removes the temporary files that
// earlier, killed writes to the same target left behind, those it can lock and whose name
// checks out as theirs (on a file system without locks it leaves them). Throws Error:
//   an empty name, a loop of symbolic links: "Invalid filename";
//   an existing target that is no regular file (a folder, a FIFO, a device, a socket) or that
//     the user may not write: "File access denied", the target left as it is;
//   a failed create/write/flush/rename: the FileErrorMessage of its errno ("Disk full" for no
//     space or a file size limit, ...); the former file is then as it was and no temporary
//     remains.
// An existing target is rewritten in place instead, when a rename cannot keep what it is: it
// has several hard links (all its names then see the new content), the new file cannot carry
// its owner, group, mode, ACL or attributes (another user's file, a group the user is not in),
// the folder takes no new file (or none of a name that long), or the folder refuses the rename
// (a sticky folder and another user's file, a bind-mounted file). The room for a larger size is
// made before the first former byte is overwritten (reserved with fallocate, or else by
// writing the part beyond the former end first and cutting the file back on failure), so a
// file size limit or a full disk refuses it with "Disk full" and the former content whole. A
// failure of the write itself (an I/O error), or a file system that needs new room to
// overwrite (copy-on-write, or a sparse file without fallocate), can still leave that file
// damaged, and a process reading it meanwhile can see a mix.
// `progress`, when given, may stop the write: it is asked between chunks of a few MB, while a
// lock is waited for, and before the rename (an in-place rewrite: until it begins to overwrite
// the former bytes). A stop then throws Cancelled, leaving exactly what a failure leaves (the
// former file as it was, no temporary file). The progress is advanced by the bytes written to
// the temporary file (its total is the caller's to set).
// The temporary file's bytes go to the disk while later ones are written, and those already on
// disk are dropped from the page cache, so a large write holds a few tens of MB of it in memory
// rather than all of it, and the new file is then mostly not cached.
void WriteFileSafely(const std::filesystem::path& file, std::string_view content,
                     Progress* progress = nullptr);

} // namespace catalogue
