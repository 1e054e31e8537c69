// The pool that every parallel part runs on: each part runs once, a part's exception and a stop
// reach the caller once every other part has ended, and a call from inside a part finishes
// however many workers are free.

#include <atomic>
#include <cstddef>
#include <latch>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/parallel.h"
#include "catalogue/progress.h"
#include "catalogue/thread_pool.h"

using catalogue::Cancelled;
using catalogue::Progress;
using catalogue::detail::ThreadPool;

namespace {

constexpr std::size_t PartCount = 64;

// Pools of no worker (the caller does all), of one, and of more workers than some calls' parts.
class Pool : public ::testing::TestWithParam<std::size_t>
{
protected:
    ThreadPool pool_{GetParam()};
};

TEST_P(Pool, RunsEveryPartOnce)
{
    std::vector<std::atomic<int>> runs(PartCount);
    auto work = [&](std::size_t part) { ++runs[part]; };
    pool_.Run(PartCount, work);
    for (std::size_t part = 0; part < PartCount; ++part) {
        EXPECT_EQ(runs[part].load(), 1) << "part " << part;
    }
}

TEST_P(Pool, RethrowsTheLowestFailedPartOnceEveryPartHasEnded)
{
    std::atomic<std::size_t> ended{0};
    auto work = [&](std::size_t part) {
        ++ended;
        if (part == 9 || part == 40) {
            throw std::runtime_error("part " + std::to_string(part));
        }
    };
    try {
        pool_.Run(PartCount, work);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "part 9");
    }
    EXPECT_EQ(ended.load(), PartCount);
}

// The stop is asked while a part is held half-way, by the test, on another thread than the
// caller's: the parts that look for it afterwards throw Cancelled, which reaches the caller.
TEST_P(Pool, AStopAskedWhileAPartRunsReachesTheCaller)
{
    Progress progress;
    std::latch started(1);
    std::latch stopAsked(1);
    std::atomic<bool> first{true};
    auto work = [&](std::size_t) {
        if (first.exchange(false)) {
            started.count_down();
            stopAsked.wait();
        }
        catalogue::ThrowIfStopRequested(&progress);
    };
    std::jthread controller([&] {
        started.wait();
        progress.RequestStop();
        stopAsked.count_down();
    });
    EXPECT_THROW(pool_.Run(PartCount, work), Cancelled);
}

// Every part of the outer call makes a call of its own, and so do those: with every worker busy
// in an outer part, the inner calls are run by their callers.
TEST_P(Pool, CallsFromInsidePartsFinish)
{
    std::atomic<std::size_t> innermost{0};
    auto inner = [&](std::size_t) {
        auto innerMost = [&](std::size_t) { ++innermost; };
        pool_.Run(4, innerMost);
    };
    auto outer = [&](std::size_t) { pool_.Run(8, inner); };
    pool_.Run(PartCount, outer);
    EXPECT_EQ(innermost.load(), PartCount * 8 * 4);
}

INSTANTIATE_TEST_SUITE_P(Workers, Pool, ::testing::Values(0, 1, 15),
                         [](const auto& info) { return std::to_string(info.param) + "Workers"; });

// The program's pool through RunParts, as the table and the sorts use it, nested and failing.
TEST(RunParts, NestedCallsOfTheSharedPoolFinishAndAFailureReachesTheCaller)
{
    std::atomic<std::size_t> ran{0};
    catalogue::detail::RunParts(PartCount, [&](std::size_t) {
        catalogue::detail::RunParts(PartCount, [&](std::size_t) { ++ran; });
    });
    EXPECT_EQ(ran.load(), PartCount * PartCount);
    EXPECT_THROW(catalogue::detail::RunParts(PartCount,
                                             [&](std::size_t part) {
                                                 if (part == PartCount - 1) {
                                                     throw Cancelled();
                                                 }
                                             }),
                 Cancelled);
}

} // namespace
