#pragma once

// Internal to the file layer: not part of the public interface.

#include <filesystem>
#include <system_error>

#include <sys/stat.h>

namespace catalogue::detail {

// Gives `fd`, a file this process created and wrote, everything of the file `former` (whose
// stat is `formerStat`) that replacing it by a rename must keep: its owner and group, its
// extended attributes (its ACL, system.posix_acl_access, among them; the new file keeps none
// of its own that `former` lacks) and then its mode, set-id bits included. Returns the failure
// when not all of them can be carried (EPERM for a bit the system dropped without a word): another
// user's file (only root may give a file away), a group the user is not in, an attribute the user
// may not read or set, a file system that holds no extended attributes while `former` has some. The
// file's content is not touched; its attributes may then be half changed, since it is about to be
// removed.
std::error_code CarryAttributes(int fd, const std::filesystem::path& former,
                                const struct stat& formerStat);

// The process's umask, read without changing it where the system tells it (Linux 4.7 on);
// elsewhere it is set and put back, which a thread creating a file meanwhile could notice. A
// save reads it once, before it creates a file, so the program may still change it between saves.
mode_t CurrentUmask();

// Gives `fd`, a new file created owner-only, the mode it would have had from open() with 0666
// under `umask`: 0666 less the umask. Returns the failure.
std::error_code GiveNewFileMode(int fd, mode_t umask);

} // namespace catalogue::detail
