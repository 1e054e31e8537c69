#include "document/MemoryReserve.h"

#include "catalogue/file/memory_room.h"
#include "catalogue/record.h"

#include <QThreadPool>

#include <limits>
#include <system_error>

namespace platform {
namespace {

constexpr std::uint64_t BytesPerRecord = 16;
constexpr std::uint64_t FixedBytes = std::uint64_t{16} << 20;
constexpr unsigned PaintingThreadStack = 8U << 20;

} // namespace

std::size_t MemoryReserve::BytesFor(std::uint64_t fileSize)
{
    const std::uint64_t records = fileSize / catalogue::RecordSize;
    const std::uint64_t most = std::numeric_limits<std::size_t>::max();
    if (records > (most - FixedBytes) / BytesPerRecord) {
        return static_cast<std::size_t>(most);
    }
    return static_cast<std::size_t>(records * BytesPerRecord + FixedBytes);
}

std::uint64_t MemoryReserve::SizeOf(const std::filesystem::path& file)
{
    std::error_code error;
    const std::uint64_t size =
        std::filesystem::is_regular_file(file, error) ? std::filesystem::file_size(file, error) : 0;
    return error ? 0 : size;
}

std::size_t MemoryReserve::CheckedBytesFor(const std::filesystem::path& file)
{
    const std::size_t bytes = BytesFor(SizeOf(file));
    // Throws catalogue::OutOfMemoryBeforeChange when even the reserve has no room.
    catalogue::RequireMemory(bytes);
    return bytes;
}

// The pages set aside are never touched, so a memory control group does not count them: they
// are told to every later check (catalogue::MemorySetAside), which counts them beside its own
// need.
MemoryReserve::MemoryReserve(const std::filesystem::path& file)
    : bytes_(CheckedBytesFor(file)), setAside_(bytes_)
{
    // A call of the allocation function itself, which the compiler may not leave out.
    block_ = ::operator new(bytes_);
}

MemoryReserve::~MemoryReserve()
{
    ::operator delete(block_);
}

void LimitPaintingThreads()
{
    QThreadPool* pool = QThreadPool::globalInstance();
    pool->setMaxThreadCount(1);
    pool->setStackSize(PaintingThreadStack);
}

} // namespace platform
