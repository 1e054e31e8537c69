#include "ui/MemoryReserve.h"

#include <QThread>

#include <algorithm>
#include <limits>
#include <new>
#include <system_error>

namespace platform {
namespace {

constexpr std::uint64_t RecordBytes = 104;
// The grid's share for every row, with room to spare (its row header keeps a few bytes per
// row).
constexpr std::uint64_t BytesPerRow = 64;
// What an error box and a refresh need whatever the rows, and for each thread that Qt may
// start to paint them (one per core) its stack (8 MB as usual) and the 64 MB that the C
// library sets aside for a thread's own allocations: a painting thread that cannot start
// would leave the window waiting for it for ever.
constexpr std::uint64_t BoxBytes = std::uint64_t{32} << 20;
constexpr std::uint64_t PainterThreadBytes = std::uint64_t{72} << 20;

} // namespace

std::size_t MemoryReserve::BytesFor(std::uint64_t fileSize)
{
    const std::uint64_t fixed =
        BoxBytes +
        static_cast<std::uint64_t>(std::max(1, QThread::idealThreadCount())) * PainterThreadBytes;
    const std::uint64_t rows = fileSize / RecordBytes + 2;
    const std::uint64_t most = std::numeric_limits<std::size_t>::max();
    if (rows > (most - fixed) / BytesPerRow) {
        return static_cast<std::size_t>(most);
    }
    return static_cast<std::size_t>(rows * BytesPerRow + fixed);
}

MemoryReserve::MemoryReserve(const std::filesystem::path& file)
{
    std::error_code error;
    std::uint64_t size =
        std::filesystem::is_regular_file(file, error) ? std::filesystem::file_size(file, error) : 0;
    if (error) {
        size = 0;
    }
    // A call of the allocation function itself, which the compiler may not leave out.
    block_ = ::operator new(BytesFor(size));
}

MemoryReserve::~MemoryReserve()
{
    ::operator delete(block_);
}

} // namespace platform
