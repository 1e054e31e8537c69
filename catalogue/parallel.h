#pragma once

// Used by the operations that spread their work over the processor's cores; not part of the
// public interface.

#include <algorithm>
#include <cstddef>

#include "catalogue/thread_pool.h"

namespace catalogue::detail {

// Below this many items a part is not worth a thread of its own.
inline constexpr std::size_t ItemsPerPartAtLeast = 32768;

// The threads a call may use: one per core, the caller's and the pool's workers.
inline std::size_t Cores()
{
    static const std::size_t cores = ThreadPool::Shared().Workers() + 1;
    return cores;
}

// How many parts to cut `items` into: a few per core, so that a thread the system lets wait
// holds up no more than a small part (the others take over the rest); fewer for little work,
// at least one. Little work is told so without a look at the pool.
inline std::size_t PartsFor(std::size_t items)
{
    if (items < 2 * ItemsPerPartAtLeast) {
        return 1;
    }
    return std::min(items / ItemsPerPartAtLeast, 4 * Cores());
}

// Part `part` of `parts` of 0..items-1: [begin, end), the parts in order and of equal size
// give or take one.
struct Range
{
    std::size_t begin;
    std::size_t end;
};
inline Range PartOf(std::size_t items, std::size_t parts, std::size_t part)
{
    return {items * part / parts, items * (part + 1) / parts};
}

// Runs work(part) for every part in 0..parts-1 on the calling thread and the program's pool of
// threads, each taking the next part not yet taken, and returns when all are done; a single part
// (a call over few items) runs here alone, without waking the pool. When parts throw, the
// exception of the lowest of them is rethrown once the others are done (a stop is a Cancelled
// thrown by the parts). May be called from inside a part. Throws nothing of its own.
template <typename Work>
void RunParts(std::size_t parts, Work&& work)
{
    if (parts == 1) {
        work(std::size_t{0});
        return;
    }
    if (parts > 1) {
        ThreadPool::Shared().Run(parts, work);
    }
}

} // namespace catalogue::detail
