#pragma once

// Internal to the file layer: not part of the public interface.

#include <filesystem>
#include <system_error>

#include <sys/stat.h>

namespace catalogue::detail {

// Gives `fd`, a file this process created and wrote, everything of the file open as `formerFd`
// (whose stat, taken under the save's lock, is `formerStat`) that replacing it by a rename must
// keep: its owner and group, its extended attributes (its ACL, system.posix_acl_access, among
// them; the new file keeps none of its own that the former lacks), then its mode, set-id bits
// included, and last its harmless inode flags (CarriedInodeFlags), set once the content is
// written so that a sync flag does not slow the write. Only the attributes the user can list are
// carried: trusted.* ones, which only root sees, are not. Returns the failure when not all of
// them can be carried (EPERM for a bit the system dropped without a word): another user's file
// (only root may give a file away), a group the user is not in, an attribute the user may not
// read or set, a file system that holds no extended attributes while the former file has some,
// an inode flag that a new file cannot take (append-only, immutable, data journalling, no
// copy-on-write). The file's content is not touched; its attributes may then be half changed,
// since it is about to be removed.
std::error_code CarryAttributes(int fd, int formerFd, const struct stat& formerStat);

// Whether the folder `folder` is append-only (chattr +a): a file made in it could never be
// removed again. False where the file system has no inode flags or the folder cannot be read.
bool IsAppendOnlyFolder(const std::filesystem::path& folder);

// The process's umask, read without changing it where the system tells it (Linux 4.7 on);
// elsewhere it is set and put back, which a thread creating a file meanwhile could notice. A
// save reads it once, before it creates a file, so the program may still change it between saves.
mode_t CurrentUmask();

// Gives `fd`, a new file created owner-only, the mode it would have had from open() with 0666
// under `umask`: 0666 less the umask. Returns the failure.
std::error_code GiveNewFileMode(int fd, mode_t umask);

} // namespace catalogue::detail
