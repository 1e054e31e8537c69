/*
 * Takes a fingerprint of a file from its stat data and a partial content hash, and decides from
 * two fingerprints whether the file is unchanged. Both forms of ReadIdentity end in TakeStat, and
 * a regular file then goes on through HashOpenFile to HashContent. SameFile compares the stat
 * fields first and falls back on the hashes when the remembered times are too fresh to prove
 * anything. Reads go through pread, so the offset of a caller's descriptor stays where it was.
 */
#include "catalogue/recovery/file_identity.h"

#include <array>
#include <cerrno>
#include <ctime>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "catalogue/recovery/checksum.h"

namespace catalogue::recovery {

namespace {

// The part of each end of the file the content hash reads.
constexpr std::int64_t HashedEnd = std::int64_t{64} * 1024;

FileTime FromTimespec(const timespec& time)
{
    return {static_cast<std::int64_t>(time.tv_sec), static_cast<std::int64_t>(time.tv_nsec)};
}

std::int64_t Nanoseconds(const FileTime& time)
{
    // Fits 64 bits for times up to the year 2262, some 292 years from the epoch.
    return time.seconds * 1'000'000'000 + time.nanoseconds;
}

// Hashes `length` bytes at `offset` into `hash`; false when the read fails or comes back short.
bool HashRange(int fd, std::int64_t offset, std::int64_t length, std::uint64_t& hash)
{
    std::array<char, std::size_t{16} * 1024> buffer{};
    while (length > 0) {
        const auto want = static_cast<std::size_t>(
            std::min<std::int64_t>(length, static_cast<std::int64_t>(buffer.size())));
        const ssize_t n = ::pread(fd, buffer.data(), want, offset);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        // Each chunk continues from the hash so far, so the chunk size does not affect the result:
        // 40 KiB goes in as 16, 16 and 8.
        hash = Fnv1a64(std::string_view(buffer.data(), static_cast<std::size_t>(n)), hash);
        offset += n;
        length -= n;
    }
    return true;
}

void HashContent(int fd, Identity& identity)
{
    const std::int64_t size = identity.size;
    std::uint64_t hash =
        Fnv1a64(std::string_view(reinterpret_cast<const char*>(&size), sizeof size), Fnv1a64Start);
    // Up to 128 KiB the two ends would meet or overlap, so the file is read once through. One of
    // 200 KiB is read from 0 to 64 and from 136 to 200 KiB. An empty file reads nothing and still
    // gets a hash, that of its size.
    const bool whole = size <= 2 * HashedEnd;
    const bool read = whole ? HashRange(fd, 0, size, hash)
                            : HashRange(fd, 0, HashedEnd, hash) &&
                                  HashRange(fd, size - HashedEnd, HashedEnd, hash);
    identity.hasContentHash = read;
    identity.contentHash = read ? hash : 0;
}

void TakeStat(const struct stat& st, Identity& identity)
{
    identity.exists = true;
    identity.device = static_cast<std::uint64_t>(st.st_dev);
    identity.inode = static_cast<std::uint64_t>(st.st_ino);
    identity.size = static_cast<std::int64_t>(st.st_size);
    identity.modified = FromTimespec(st.st_mtim);
    identity.changed = FromTimespec(st.st_ctim);
}

FileTime Now()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return FromTimespec(now);
}

// The content hash of the regular file open as `fd`, read through `fd` when it may be read.
void HashOpenFile(int fd, Identity& identity)
{
    const int flags = ::fcntl(fd, F_GETFL);
    // pread fails on a write-only descriptor, hence the second open below.
    if (flags >= 0 && (flags & O_ACCMODE) != O_WRONLY) {
        HashContent(fd, identity);
        return;
    }
    const std::string again = "/proc/self/fd/" + std::to_string(fd);
    const int readable = ::open(again.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (readable < 0) {
        return;
    }
    struct stat st
    {};
    // The same file, not whatever the name came to name since.
    if (::fstat(readable, &st) == 0 && static_cast<std::uint64_t>(st.st_dev) == identity.device &&
        static_cast<std::uint64_t>(st.st_ino) == identity.inode) {
        HashContent(readable, identity);
    }
    ::close(readable);
}

} // namespace

Identity ReadIdentity(int fd)
{
    Identity identity;
    // Taken before fstat: a write that slips in between then makes the lag in SameFile smaller or
    // negative, which leads to the hash comparison and not to a false match.
    identity.readAt = Now();
    struct stat st
    {};
    if (::fstat(fd, &st) == 0) {
        TakeStat(st, identity);
        if (S_ISREG(st.st_mode)) {
            HashOpenFile(fd, identity);
        }
    }
    return identity;
}

Identity ReadIdentity(const std::filesystem::path& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Kept at once, since later calls may overwrite errno.
        const int openErr = errno;
        Identity identity;
        identity.readAt = Now();
        struct stat st
        {};
        if (openErr != ENOENT && openErr != ENOTDIR && ::stat(path.c_str(), &st) == 0) {
            TakeStat(st, identity);
        }
        return identity;
    }
    Identity identity = ReadIdentity(fd);
    ::close(fd);
    return identity;
}

bool SameFile(const Identity& remembered, const Identity& now)
{
    if (!remembered.exists || !now.exists) {
        return false;
    }
    if (remembered.device != now.device || remembered.inode != now.inode ||
        remembered.size != now.size || remembered.modified != now.modified ||
        remembered.changed != now.changed) {
        return false;
    }
    // Modified at 10.0 s and read at 11.5 s gives a lag of 1.5 s, so the hashes decide; read at
    // 12.0 s, the equal times suffice.
    const std::int64_t lag = Nanoseconds(remembered.readAt) - Nanoseconds(remembered.modified);
    const bool timesTellApart = lag >= TimestampGranularityNs;
    if (timesTellApart) {
        return true;
    }
    // A missing hash on either side counts as a changed file.
    return remembered.hasContentHash && now.hasContentHash &&
           remembered.contentHash == now.contentHash;
}

} // namespace catalogue::recovery
