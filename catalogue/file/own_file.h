#pragma once

// Internal to the file layer and the recovery copy: not part of the public interface.
//
// The one check of a file this program reads back because it made it (a redo copy, a recovery
// copy and its base): another user who can put a file under its name must not get it read as
// the user's own data, renamed over a data file, or deleted in its name.

#include <filesystem>
#include <optional>

#include <sys/types.h>

#include "catalogue/file/file_descriptor.h"

namespace catalogue::detail {

// What OpenOwnFile found under the name.
enum class OwnFile
{
    Opened,     // a file of ours, open
    Missing,    // nothing under the name
    NotOurs,    // something this program did not make for this user: ignored
    Unreadable, // ours perhaps, but the open failed (no memory, a disk error): try again later
};

// Opens `path` with `access` (O_RDONLY or O_RDWR) plus O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC |
// O_NOCTTY, so that neither a link nor a FIFO nor a device is followed or waited on, and
// checks what it opened on the descriptor: a regular file with one link, owned by the
// effective user (or by `alsoOwner`, when given), with no group or other write bit. The read
// bits of a file the effective user owns are narrowed to the owner's (fchmod) instead of
// refused; where the file system keeps no narrowed mode (fchmod fails, or the mode stays),
// the owner and the type suffice. Anything that is not a regular file is refused from its
// lstat(), before any open. A file refused is named once per run on standard error. Returns the
// descriptor when `found` becomes OwnFile::Opened, else an empty one. Never throws.
FileDescriptor OpenOwnFile(const std::filesystem::path& path, int access, OwnFile& found,
                           std::optional<uid_t> alsoOwner = std::nullopt);

// Removes `path` when it is a file OpenOwnFile opens (with `alsoOwner`) and still the file so
// named; returns whether it did. Nothing under the name, or another's, is left alone.
bool RemoveOwnFile(const std::filesystem::path& path,
                   std::optional<uid_t> alsoOwner = std::nullopt);

// What CheckOwnFolder found under the name.
enum class OwnFolder
{
    Ours,    // a folder of ours that no one else may write in
    Missing, // nothing under the name
    NotOurs, // another's folder, one others may write in, a link, or no folder at all
};

// Whether `folder` is a folder of ours: a directory, not a link (the last name is not
// followed), owned by the effective user, with no group or other write bit. One of ours with
// such a bit is narrowed (fchmod) first; where the file system keeps no narrowed mode, the
// owner and the type suffice. Never throws.
OwnFolder CheckOwnFolder(const std::filesystem::path& folder);

} // namespace catalogue::detail
