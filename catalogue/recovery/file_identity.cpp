#include "catalogue/recovery/file_identity.h"

#include <array>
#include <cerrno>
#include <ctime>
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

} // namespace

Identity ReadIdentity(const std::filesystem::path& path)
{
    Identity identity;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    identity.readAt = FromTimespec(now);
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st
    {};
    if (fd < 0) {
        if (errno != ENOENT && errno != ENOTDIR && ::stat(path.c_str(), &st) == 0) {
            TakeStat(st, identity);
        }
        return identity;
    }
    if (::fstat(fd, &st) == 0) {
        TakeStat(st, identity);
        if (S_ISREG(st.st_mode)) {
            HashContent(fd, identity);
        }
    }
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
    const std::int64_t lag = Nanoseconds(remembered.readAt) - Nanoseconds(remembered.modified);
    const bool timesTellApart = lag >= TimestampGranularityNs;
    if (timesTellApart) {
        return true;
    }
    return remembered.hasContentHash && now.hasContentHash &&
           remembered.contentHash == now.contentHash;
}

} // namespace catalogue::recovery
