#pragma once

// Used by the operations that spread their work over the processor's cores; not part of the
// public interface.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace catalogue::detail {

// Threads that live as long as the program and run the parts of every parallel call, so that a
// call costs a wake-up instead of starting and joining threads of its own. A call is run by the
// thread that makes it together with the workers that are free: the caller takes parts too and
// can do every part alone, so a call made from inside a part (a worker's own call) never waits
// for a worker that is not coming, and a pool that could start no worker still runs everything.
class ThreadPool
{
public:
    // The pool of the program: created at its first use with a worker for every core but the
    // caller's (the core count is asked of the system once, then), joined at exit.
    static ThreadPool& Shared();

    explicit ThreadPool(std::size_t workers);
    ~ThreadPool(); // stops and joins the workers; no call may still be running
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // The workers that could be started (fewer than asked when the process is at its limit of
    // threads or memory).
    std::size_t Workers() const { return workers_.size(); }

    // Runs work(part) for every part in 0..parts-1, each part once, on this thread and the free
    // workers, and returns when all are done. When parts throw, the others still run and the
    // exception of the lowest of them is rethrown at the end. Without memory for its own
    // bookkeeping it runs every part here, in order.
    template <typename Work>
    void Run(std::size_t parts, Work& work)
    {
        // The work is handed on without its type; cast back to that type, const or not.
        void* erased = const_cast<void*>(static_cast<const void*>(std::addressof(work)));
        RunErased(
            parts, [](void* w, std::size_t part) { (*static_cast<Work*>(w))(part); }, erased);
    }

private:
    struct Job;

    void RunErased(std::size_t parts, void (*call)(void*, std::size_t), void* work);
    void Serve(const std::stop_token& stop);

    std::mutex mutex_;
    std::condition_variable_any wake_;  // a job was queued, or the pool stops
    std::condition_variable done_;      // a job's last part ended
    std::deque<Job*> jobs_;             // jobs whose parts may not all be taken yet
    std::vector<std::jthread> workers_; // last, so the workers are joined before the rest goes
};

} // namespace catalogue::detail
