#pragma once

#include <filesystem>
#include <string_view>

namespace catalogue {

// Replaces the whole content of `file` with `content` so that a failure, or the process being
// killed at any moment, never destroys the former file: a temporary file is written in the
// same folder, flushed to disk and renamed over the target, and the folder is flushed after.
// An existing target keeps its permission bits (and, where allowed, its owner); a symbolic
// link is written through. A successful write removes the temporary files that earlier,
// killed writes to the same target left behind. Throws Error:
//   an empty name: "Invalid filename";
//   an existing target that is a folder or that the user may not write: "File access denied";
//   a failed create/write/flush: the FileErrorMessage of its errno ("Disk full" for no space
//     or a file size limit, ...); the former file is then as it was and no temporary remains.
// When the folder takes no new file but the existing target may be written, the target is
// rewritten in place instead. Room for the new size is reserved first, so a file size limit
// or a full disk refuses it with "Disk full" before anything is overwritten; a failure of
// the write itself (an I/O error) can still leave that file damaged.
void WriteFileSafely(const std::filesystem::path& file, std::string_view content);

} // namespace catalogue
