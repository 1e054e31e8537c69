#pragma once

// Memory set aside for showing what a command reads from a data file.

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace platform {

// Before a command fills the table from a data file, the memory that showing its rows will
// take (the grid keeps a little for every row) and that an error box needs is set aside;
// it is given back when the reserve goes, just before the grid is refreshed. So a file that
// fills the memory ends, with the rows read so far, in the "Out of memory" box instead of a
// grid or a box that finds no memory left and brings the program down. Setting it aside
// throws std::bad_alloc when even that much is not there, before the table is touched.
//
// Address space only: the pages are never written, so they cost no memory while set aside.
class MemoryReserve
{
public:
    // For a data file of `file`'s size; a name with no file behind it needs only the box's
    // share.
    explicit MemoryReserve(const std::filesystem::path& file);
    ~MemoryReserve();
    MemoryReserve(const MemoryReserve&) = delete;
    MemoryReserve& operator=(const MemoryReserve&) = delete;

    // What is set aside for a file of `fileSize` bytes.
    static std::size_t BytesFor(std::uint64_t fileSize);

private:
    void* block_ = nullptr;
};

} // namespace platform
