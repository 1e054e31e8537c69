#pragma once

// Used by the operations that spread their work over the processor's cores; not part of the
// public interface.

#include <algorithm>
#include <cstddef>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace catalogue::detail {

// Below this many items a part is not worth a thread of its own.
inline constexpr std::size_t ItemsPerThreadAtLeast = 32768;

// How many parts to cut `items` into: one per core, fewer for little work, at least one.
inline std::size_t PartsFor(std::size_t items)
{
    const std::size_t cores = std::max(1U, std::thread::hardware_concurrency());
    return std::clamp<std::size_t>(items / ItemsPerThreadAtLeast, 1,
                                   std::min<std::size_t>(cores, 64));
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

// Runs work(part) for every part in 0..parts-1, the first on the calling thread and each
// other on a thread of its own, and returns when all are done. A part whose thread cannot be
// started (the process at its limit of threads or memory) runs on the calling thread. When
// parts throw, the exception of the lowest of them is rethrown once all are done.
template <typename Work>
void RunParts(std::size_t parts, Work&& work)
{
    std::vector<std::exception_ptr> failures(parts);
    const auto run = [&](std::size_t part) {
        try {
            work(part);
        } catch (...) {
            failures[part] = std::current_exception();
        }
    };
    std::vector<char> started(parts, 0);
    {
        std::vector<std::jthread> threads;
        threads.reserve(parts);
        for (std::size_t part = 1; part < parts; ++part) {
            try {
                threads.emplace_back(run, part);
                started[part] = 1;
            } catch (const std::system_error&) {
                // Run here below.
            }
        }
        for (std::size_t part = 0; part < parts; ++part) {
            if (started[part] == 0) {
                run(part);
            }
        }
    }
    for (const std::exception_ptr& failure : failures) {
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
}

} // namespace catalogue::detail
