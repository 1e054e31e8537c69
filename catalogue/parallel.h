#pragma once

// Used by the operations that spread their work over the processor's cores; not part of the
// public interface.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace catalogue::detail {

// Below this many items a part is not worth a thread of its own.
inline constexpr std::size_t ItemsPerPartAtLeast = 32768;

// The threads a call may use: one per core.
inline std::size_t Cores()
{
    return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 64);
}

// How many parts to cut `items` into: a few per core, so that a thread the system lets wait
// holds up no more than a small part (the others take over the rest); fewer for little work,
// at least one.
inline std::size_t PartsFor(std::size_t items)
{
    return std::clamp<std::size_t>(items / ItemsPerPartAtLeast, 1, 4 * Cores());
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

// Runs work(part) for every part in 0..parts-1 on the calling thread and up to one thread per
// other core, each taking the next part not yet taken, and returns when all are done. Threads
// that cannot be started (the process at its limit of threads or memory) leave their share to
// the others; without memory even for that bookkeeping every part runs here, in order. When
// parts throw, the exception of the lowest of them is rethrown once the others are done. Throws
// nothing of its own.
template <typename Work>
void RunParts(std::size_t parts, Work&& work)
{
    std::vector<std::exception_ptr> failures;
    std::vector<std::jthread> threads;
    const std::size_t helpers = std::min(parts, Cores()) - 1;
    try {
        failures.resize(parts);
        threads.reserve(helpers);
    } catch (const std::bad_alloc&) {
        for (std::size_t part = 0; part < parts; ++part) {
            work(part);
        }
        return;
    }
    std::atomic<std::size_t> next{0};
    const auto run = [&] {
        for (std::size_t part = next++; part < parts; part = next++) {
            try {
                work(part);
            } catch (...) {
                failures[part] = std::current_exception();
            }
        }
    };
    while (threads.size() < helpers) {
        try {
            threads.emplace_back(run);
        } catch (const std::system_error&) {
            break; // the threads started and this one do the rest
        }
    }
    run();
    threads.clear(); // joins them
    for (const std::exception_ptr& failure : failures) {
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
}

} // namespace catalogue::detail
