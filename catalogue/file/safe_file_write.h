#pragma once

#include <filesystem>
#include <string_view>

#include "catalogue/progress.h"

namespace catalogue {

// Replaces the whole content of `file` with `content` so that a failure, or the process being
// killed at any moment, never destroys the former file: a temporary file is written in the
// same folder, flushed to disk and renamed over the target, and the folder is flushed after.
// An existing target keeps its permission bits (and, where allowed, its owner); a symbolic
// link is written through.
// Several processes may write one file at once: each write completes or fails for a reason of
// its own, and the file always holds one whole content. A write holds an advisory lock on its
// temporary file until the rename; a successful write then removes the temporary files that
// earlier, killed writes to the same target left behind, those it can lock (on a file system
// without locks it leaves them). Throws Error:
//   an empty name, a loop of symbolic links: "Invalid filename";
//   an existing target that is no regular file (a folder, a FIFO, a device, a socket) or that
//     the user may not write: "File access denied", the target left as it is;
//   a failed create/write/flush/rename: the FileErrorMessage of its errno ("Disk full" for no
//     space or a file size limit, ...); the former file is then as it was and no temporary
//     remains.
// When the folder takes no new file, or refuses the rename for permission (a sticky folder and
// another user's file), but the existing target may be written, the target is rewritten in
// place instead, under a lock on it that another in-place rewrite waits for. The room for a
// larger size is made before the first former byte is overwritten (reserved with fallocate,
// or else by writing the part beyond the former end first and cutting the file back on
// failure), so a file size limit or a full disk refuses it with "Disk full" and the former
// content whole. A failure of the write itself (an I/O error), or a file system that needs
// new room to overwrite (copy-on-write, or a sparse file without fallocate), can still leave
// that file damaged, and a process reading it meanwhile can see a mix.
// `progress`, when given, may stop the write: it is asked between chunks of a few MB and before
// the rename (an in-place rewrite: until it begins to overwrite the former bytes). A stop then
// throws Cancelled, leaving exactly what a failure leaves (the former file as it was, no
// temporary file).
void WriteFileSafely(const std::filesystem::path& file, std::string_view content,
                     const Progress* progress = nullptr);

} // namespace catalogue
