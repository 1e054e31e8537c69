#pragma once

// The system calls of the recovery copy: private files and folders, durable writes, a clone
// of the data file. Internal to catalogue/recovery.

#include <cstdint>
#include <filesystem>
#include <string_view>

#include <sys/types.h>

#include "catalogue/file/file_descriptor.h"

namespace catalogue::recovery::detail {

// Throws the Error the user reads for a system call on `file` that failed with `errnum`.
[[noreturn]] void ThrowSystemError(int errnum, const std::filesystem::path& file);

using catalogue::detail::FileDescriptor;

// Creates `folder` and every missing folder above it, each 0700 (only the user may look in);
// a folder that is already there is left as it is. Throws Error.
void MakePrivateFolder(const std::filesystem::path& folder);

// Creates `file`, which must not exist, for reading and writing, 0600 whatever the umask.
// Throws Error.
FileDescriptor CreatePrivateFile(const std::filesystem::path& file);

// Takes the lock that marks a copy as its program's own: an exclusive flock, not waited for.
// False when another open of the file (another program) holds it.
bool TryLock(int fd);

// Writes all of `data` at `offset`; 0 or the errno of the failure (a write that makes no
// progress counts as ENOSPC).
int WriteAllAt(int fd, std::string_view data, off_t offset);

// The whole of `from` into `to`, which is empty: a clone (FICLONE) where the file system
// shares blocks, else a copy read by read. 0 or the errno of the failure.
int CloneOrCopy(int from, int to);

// Whether the file system of `folder` has `bytes` free for this user (fstatvfs): 0, ENOSPC when
// it has not, or the errno of a folder that cannot be opened. A file system that tells nothing
// of its space passes.
int RoomFor(const std::filesystem::path& folder, std::uint64_t bytes);

// The CRC-32 of the whole of `fd`, read from its start, into `crc`; 0 or the errno of a read
// that failed.
int Crc32Of(int fd, std::uint32_t& crc);

// fsync of a folder, so that a file created or renamed in it stays after a power cut.
int SyncFolder(const std::filesystem::path& folder);

} // namespace catalogue::recovery::detail
