#include "catalogue/file/temporary_file.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "catalogue/file/file_error.h"
#include "catalogue/file/folder.h"

namespace catalogue::detail {

// Names longer than this are cut and followed by a hash of the whole name, so that the
// temporary's name stays within NAME_MAX (255) and still tells apart two long names that
// share their beginning.
constexpr std::size_t LongestKeptName = 228;
constexpr std::size_t CutNameLength = 210;
constexpr std::size_t SuffixLength = 16;

std::string TemporaryPrefix(const std::string& name)
{
    std::string prefix = ".";
    if (name.size() <= LongestKeptName) {
        prefix += name;
    } else {
        prefix.append(name, 0, CutNameLength);
        prefix += '~';
        prefix += Hex(NameHash(name), 16);
    }
    prefix += ".kloverin-";
    return prefix;
}

// FNV-1a: a fixed, well-spread hash, the same in every build and process.
std::uint64_t NameHash(std::string_view text)
{
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : text) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
    }
    return hash;
}

std::string Hex(std::uint64_t value, int digits)
{
    static constexpr char hexDigits[] = "0123456789abcdef";
    std::string text(static_cast<std::size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i, value >>= 4) {
        text[static_cast<std::size_t>(i)] = hexDigits[value & 0xF];
    }
    return text;
}

namespace {

// Eight random digits, then eight that hash them with the target's whole name: a file merely
// named like a temporary, or the temporary of another target, does not pass for one.
std::string CheckedSuffix(const std::string& name, const std::string& random)
{
    return random + Hex(NameHash(name + '/' + random) & 0xFFFFFFFFU, 8);
}

std::string RandomDigits()
{
    static std::atomic<unsigned> counter{0};
    static thread_local std::mt19937 engine{std::random_device{}() ^
                                            static_cast<unsigned>(::getpid())};
    // The process id again: a child forked after the engine was seeded goes on with its state.
    const unsigned value = static_cast<unsigned>(engine()) ^ (counter++ * 0x9E3779B9U) ^
                           (static_cast<unsigned>(::getpid()) * 0x85EBCA6BU);
    return Hex(value, 8);
}

bool IsTemporaryName(std::string_view entry, const std::string& prefix, const std::string& name)
{
    if (entry.size() != prefix.size() + SuffixLength || entry.substr(0, prefix.size()) != prefix) {
        return false;
    }
    const std::string random(entry.substr(prefix.size(), 8));
    return entry.substr(prefix.size()) == CheckedSuffix(name, random);
}

// Whether `fd` is the file the folder names `name` (and not one removed or replaced since).
bool StillNamed(int fd, int folderFd, const char* name)
{
    struct stat held
    {};
    struct stat named
    {};
    return ::fstat(fd, &held) == 0 && ::fstatat(folderFd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// False only when another process holds the lock.
bool LockOrUnsupported(int fd)
{
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
}

// Opens a temporary file for the clean-up, for writing or, where only that is allowed, for
// reading: a lock needs a descriptor (an exclusive one on NFS a writable descriptor); nothing
// is read or written.
int OpenForLock(int folderFd, const char* name)
{
    constexpr int flags = O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK;
    const int fd = ::openat(folderFd, name, O_WRONLY | flags);
    return fd >= 0 || errno != EACCES ? fd : ::openat(folderFd, name, O_RDONLY | flags);
}

} // namespace

std::error_code TemporaryFile::Create(const std::filesystem::path& target,
                                      std::optional<TemporaryFile>& made)
{
    const std::filesystem::path folder = FolderOf(target);
    const std::string name = target.filename().string();
    const std::string prefix = TemporaryPrefix(name);
    int err = EEXIST;
    for (int attempt = 0; attempt < 100 && err == EEXIST; ++attempt) {
        std::filesystem::path path = folder / (prefix + CheckedSuffix(name, RandomDigits()));
        // Owner-only from the first moment, whatever the umask: nobody else may open it, and
        // so hold on to it past the rename, before it holds the whole content.
        FileDescriptor fd(
            ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600));
        if (fd.Get() < 0) {
            err = errno;
            continue;
        }
        // Another save's clean-up may have taken the file between its creation and the lock:
        // then it is gone, or about to be, and another name is tried.
        if (LockOrUnsupported(fd.Get()) && StillNamed(fd.Get(), AT_FDCWD, path.c_str())) {
            made.emplace(std::move(path), std::move(fd));
            return {};
        }
    }
    return SystemError(err);
}

bool TakesNoNewFile(std::error_code error)
{
    return error == std::errc::permission_denied || error == std::errc::operation_not_permitted ||
           error == std::errc::read_only_file_system || error == std::errc::filename_too_long;
}

TemporaryFile::TemporaryFile(std::filesystem::path path, FileDescriptor fd)
    : path_(std::move(path)), fd_(std::move(fd))
{}

TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::move(other.fd_)),
      committed_(std::exchange(other.committed_, true))
{}

TemporaryFile::~TemporaryFile()
{
    if (!committed_) {
        ::unlink(path_.c_str());
    }
}

void TemporaryFile::Commit()
{
    committed_ = true;
    fd_ = FileDescriptor();
}

FileDescriptor TemporaryFile::Release()
{
    committed_ = true;
    return std::move(fd_);
}

void RemoveStaleTemporaries(const std::filesystem::path& target)
{
    const std::string name = target.filename().string();
    const std::string prefix = TemporaryPrefix(name);
    DIR* dir = ::opendir(FolderOf(target).c_str());
    if (dir == nullptr) {
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        if (!IsTemporaryName(entry->d_name, prefix, name)) {
            continue;
        }
        const FileDescriptor fd(OpenForLock(::dirfd(dir), entry->d_name));
        if (fd.Get() >= 0 && ::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0 &&
            StillNamed(fd.Get(), ::dirfd(dir), entry->d_name)) {
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
        }
    }
    ::closedir(dir);
}

} // namespace catalogue::detail
