// A library the end-to-end tests preload into the program so that a long step is certainly
// running while they look at it, however fast or busy the machine is: every read of one named
// file that begins at its first byte waits until the test lets it go.
//
//   KLOVERIN_TEST_HELD_FILE     the file whose reads are held
//   KLOVERIN_TEST_HELD_RELEASE  a FIFO; a held read opens it for reading and waits for one
//                               byte, which the test writes when it lets the read go
//
// A read from the first byte is where a load or a search of the file begins; the reads that
// follow it in the same pass go through. Whatever reads the file from its start again (the
// next load) is held again and needs a byte of its own. The test knows that a read is held
// when its non-blocking open of the FIFO for writing succeeds, since only a held read has the
// FIFO open for reading. Files are told apart by device and inode, looked up only for a
// descriptor of a regular file, so the program's sockets, pipes and event descriptors pass
// untouched. read, pread and readv are held, so that the test holds the load
// whichever of them it reads by.
//
// Only the reads the program's own code asks for are held (see ReadByProgram). Without the two
// variables the library does nothing.

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

template <class Function>
Function Next(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

using ReadFunction = ssize_t (*)(int, void*, size_t);
using PreadFunction = ssize_t (*)(int, void*, size_t, off_t);
using ReadvFunction = ssize_t (*)(int, const iovec*, int);
using PreadvFunction = ssize_t (*)(int, const iovec*, int, off_t);

// Whether `fd` is the held file.
bool IsHeldFile(int fd)
{
    const char* held = std::getenv("KLOVERIN_TEST_HELD_FILE");
    if (held == nullptr || *held == '\0') {
        return false;
    }
    struct stat opened
    {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        return false;
    }
    struct stat named
    {};
    return ::stat(held, &named) == 0 && named.st_dev == opened.st_dev &&
           named.st_ino == opened.st_ino;
}

// Whether the read was asked for by the program's own code, not by a library it uses: Qt's
// file dialog, for one, reads the first bytes of each file it lists to learn its type, on the
// window's thread, and must not be held. The frames of the C and C++ runtimes and of a
// sanitizer's interceptors, which a read of the program's passes through, are looked past.
bool ReadByProgram()
{
    static link_map* const program =
        static_cast<link_map*>(::dlopen(nullptr, RTLD_NOW | RTLD_NOLOAD));
    void* frames[16];
    const int count = ::backtrace(frames, 16);
    for (int i = 1; i < count; ++i) {
        Dl_info info{};
        link_map* object = nullptr;
        void** where = reinterpret_cast<void**>(&object);
        if (::dladdr1(frames[i], &info, where, RTLD_DL_LINKMAP) == 0 || object == nullptr) {
            return false;
        }
        if (object == program) {
            return true;
        }
        const char* name = object->l_name != nullptr ? object->l_name : "";
        const bool passedThrough = std::strstr(name, "kloverin_held_reads") != nullptr ||
                                   std::strstr(name, "san.so") != nullptr ||
                                   std::strstr(name, "/libc.so") != nullptr ||
                                   std::strstr(name, "/libstdc++.so") != nullptr ||
                                   std::strstr(name, "/libgcc_s.so") != nullptr;
        if (!passedThrough) {
            return false;
        }
    }
    return false;
}

// Waits for the test's byte on the release FIFO. One held read at a time: a second one that
// came meanwhile would take the byte meant for the first.
void WaitForRelease()
{
    static std::atomic_flag waiting = ATOMIC_FLAG_INIT;
    while (waiting.test_and_set(std::memory_order_acquire)) {
        waiting.wait(true, std::memory_order_relaxed);
    }
    const int saved = errno;
    if (const char* release = std::getenv("KLOVERIN_TEST_HELD_RELEASE")) {
        static const auto read = Next<ReadFunction>("read");
        // Ends at the test's byte. An end the test closes without one is the end it kept open
        // for the read let go before (this one opened the FIFO meanwhile): the open waits again
        // for the test's next.
        ssize_t got = 0;
        while (got == 0) {
            int fifo = -1;
            do {
                fifo = ::open(release, O_RDONLY | O_CLOEXEC);
            } while (fifo < 0 && errno == EINTR);
            if (fifo < 0) {
                break;
            }
            char byte = 0;
            do {
                got = read(fifo, &byte, 1);
            } while (got < 0 && errno == EINTR);
            ::close(fifo);
        }
    }
    errno = saved;
    waiting.clear(std::memory_order_release);
    waiting.notify_one();
}

void HoldAt(int fd, off_t offset)
{
    if (offset == 0 && IsHeldFile(fd) && ReadByProgram()) {
        WaitForRelease();
    }
}

off_t CurrentOffset(int fd)
{
    const int saved = errno;
    const off_t offset = ::lseek(fd, 0, SEEK_CUR);
    errno = saved;
    return offset;
}

} // namespace

extern "C" {

ssize_t read(int fd, void* buffer, size_t count)
{
    static const auto next = Next<ReadFunction>("read");
    HoldAt(fd, CurrentOffset(fd));
    return next(fd, buffer, count);
}

ssize_t pread(int fd, void* buffer, size_t count, off_t offset)
{
    static const auto next = Next<PreadFunction>("pread");
    HoldAt(fd, offset);
    return next(fd, buffer, count, offset);
}

ssize_t pread64(int fd, void* buffer, size_t count, off_t offset)
{
    static const auto next = Next<PreadFunction>("pread64");
    HoldAt(fd, offset);
    return next(fd, buffer, count, offset);
}

ssize_t readv(int fd, const iovec* parts, int count)
{
    static const auto next = Next<ReadvFunction>("readv");
    HoldAt(fd, CurrentOffset(fd));
    return next(fd, parts, count);
}

ssize_t preadv(int fd, const iovec* parts, int count, off_t offset)
{
    static const auto next = Next<PreadvFunction>("preadv");
    HoldAt(fd, offset);
    return next(fd, parts, count, offset);
}

ssize_t preadv64(int fd, const iovec* parts, int count, off_t offset)
{
    static const auto next = Next<PreadvFunction>("preadv64");
    HoldAt(fd, offset);
    return next(fd, parts, count, offset);
}

} // extern "C"
