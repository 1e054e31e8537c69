#pragma once

#include <cstdint>
#include <filesystem>

namespace catalogue::recovery {

// A point in time as the file system keeps it, to the nanosecond.
struct FileTime
{
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;

    friend bool operator==(const FileTime&, const FileTime&) = default;
};

// What tells one state of a data file from another, as read at one moment: remembered when the
// program reads or saves the file, and compared before it replaces the file.
struct Identity
{
    // Whether a file stood under the name. A file gone is never the same file.
    bool exists = false;
    // Device and inode: another program's save usually writes a new file and renames it over the
    // name, which leaves size and times possibly equal but gives another inode.
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    // A save in place (same inode) almost always changes the size or the times.
    std::int64_t size = 0;
    // The last write of the content.
    FileTime modified;
    // The last change of the inode: no program can set it back, as it can the modification
    // time (a copy keeping times, an unpacked archive).
    FileTime changed;
    // The moment the identity was read, by the system clock.
    FileTime readAt;
    // Hash of the size and of the first and the last 64 KiB (the whole file when smaller): a
    // file system's times step by its granularity (up to 2 s on some, a clock tick on others),
    // so a write soon after ours within one step leaves size and times unchanged.
    std::uint64_t contentHash = 0;
    bool hasContentHash = false;
};

// How far a file's times may lag the moment they were read and still be in the same step of the
// coarsest time stamps in use (2 s).
inline constexpr std::int64_t TimestampGranularityNs = 2'000'000'000;

// The identity of the file under `path`, from fstat of a descriptor opened for this
// (O_RDONLY | O_NONBLOCK | O_CLOEXEC): a shared network folder checks its cached attributes on
// open, where a stat by name may give stale ones; a FIFO does not block the open. A file that
// cannot be opened (no read permission) is taken by stat of its name, without a content hash.
// A missing name gives exists == false. Never throws.
Identity ReadIdentity(const std::filesystem::path& path);
// The identity of the file open as `fd`, by its fstat: a save checks the file it holds locked.
// A descriptor open for writing only is read for the content hash through a second, read-only
// open of the same file (/proc/self/fd), since a lock is taken on a descriptor opened for
// writing; without read permission there is no content hash. Never throws.
Identity ReadIdentity(int fd);

// Whether `now` is the same file, unchanged, as `remembered`. The content hashes are compared
// only when the times cannot tell: when the remembered modification time lies within
// TimestampGranularityNs of the moment it was read.
bool SameFile(const Identity& remembered, const Identity& now);

} // namespace catalogue::recovery
