#pragma once

// Memory set aside for showing what a command reads from a data file.

#include "catalogue/file/memory_room.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace platform {

// While a command fills the table from a data file, the memory that refreshing the grid and
// an error box will need is set aside; it is given back just before the grid is refreshed
// (the command that reads holds it beside the grid's reset and gives it back first, so
// no order of declarations can keep it past the refresh). So a file that fills the memory ends,
// with the rows read so far, in the "Out of memory" box instead of a refresh or a box that finds no
// memory left and brings the program down. Setting it aside throws std::bad_alloc when even that
// much is not there, before the table is touched.
//
// What it holds, from a failed load of a million full records under a capped address space:
// - the grid's refresh keeps 8 bytes for every row in a list that grows by doubling, so
//   16 bytes for every record of the file;
// - the error box and the rest of the refresh take under 2 MB;
// - Qt fills large areas with the help of the threads of its global pool, and a thread that
//   cannot start leaves the window waiting for it for ever. With the pool held to one
//   thread (LimitPaintingThreads), starting it again takes at most its 8 MB stack; the
//   64 MB of address space that the C library would open as the thread's own heap is not
//   needed, as it makes do without it where there is no room.
// Hence 16 MB, and 16 bytes for every record. The pages are never written, so while set
// aside they cost no memory, only the right to it: every check of the memory made while the
// reserve lives (catalogue::RequireMemory: a load's rows, a search's) counts it beside its own
// need, so that the rows and the reserve together must fit.
class MemoryReserve
{
public:
    // Sets aside what the rows of `file` and an error box need; a name with no file behind it
    // needs only the fixed share. Throws catalogue::OutOfMemoryBeforeChange when that much
    // is more than the process may still use (catalogue::RequireMemory: a memory control
    // group's limit among others), std::bad_alloc when the system refuses it all the same.
    explicit MemoryReserve(const std::filesystem::path& file);
    ~MemoryReserve();
    MemoryReserve(const MemoryReserve&) = delete;
    MemoryReserve& operator=(const MemoryReserve&) = delete;

    // What is set aside for a file of `fileSize` bytes.
    static std::size_t BytesFor(std::uint64_t fileSize);

private:
    static std::uint64_t SizeOf(const std::filesystem::path& file);
    static std::size_t CheckedBytesFor(const std::filesystem::path& file);

    std::size_t bytes_;
    catalogue::MemorySetAside setAside_;
    void* block_ = nullptr;
};

// Holds Qt's global thread pool, with which it paints, to one thread with an 8 MB stack, which
// is what MemoryReserve counts on: the program paints a grid and a few boxes, and spreading a
// fill over every core is not worth setting aside a thread's share for each. Called once,
// before the first window shows.
void LimitPaintingThreads();

} // namespace platform
