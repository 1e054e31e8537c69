#include "catalogue/thread_pool.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <new>
#include <system_error>

namespace catalogue::detail {

// One call of Run: its parts are taken in order by whoever comes, the caller and the workers.
// Lives on the caller's stack; the caller returns only once no worker holds it any more.
struct ThreadPool::Job
{
    void (*call)(void*, std::size_t);
    void* work;
    std::size_t parts;
    std::vector<std::exception_ptr>& failures;
    std::atomic<std::size_t> next{0};
    std::size_t finished = 0; // parts ended, under the pool's mutex
    std::size_t helpers = 0;  // workers taking its parts, under the pool's mutex

    // Runs parts not yet taken until none is left; returns how many it ran.
    std::size_t Take()
    {
        std::size_t ran = 0;
        for (std::size_t part = next++; part < parts; part = next++) {
            try {
                call(work, part);
            } catch (...) {
                failures[part] = std::current_exception();
            }
            ++ran;
        }
        return ran;
    }

    bool Done() const { return finished == parts && helpers == 0; }
};

ThreadPool& ThreadPool::Shared()
{
    static ThreadPool pool(std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 64) - 1);
    return pool;
}

ThreadPool::ThreadPool(std::size_t workers)
{
    try {
        workers_.reserve(workers);
        while (workers_.size() < workers) {
            workers_.emplace_back([this](const std::stop_token& stop) { Serve(stop); });
        }
    } catch (const std::system_error&) {
        // the workers started and the callers do the rest
    } catch (const std::bad_alloc&) {
    }
}

ThreadPool::~ThreadPool()
{
    for (std::jthread& worker : workers_) {
        worker.request_stop(); // wakes it through wake_
    }
    workers_.clear();
}

void ThreadPool::Serve(const std::stop_token& stop)
{
    std::unique_lock lock(mutex_);
    while (wake_.wait(lock, stop, [this] { return !jobs_.empty(); })) {
        Job& job = *jobs_.front();
        if (job.next.load() >= job.parts) {
            jobs_.pop_front(); // every part taken: its caller waits for the last ones alone
            continue;
        }
        ++job.helpers;
        lock.unlock();
        const std::size_t ran = job.Take();
        lock.lock();
        job.finished += ran;
        --job.helpers;
        if (job.Done()) {
            done_.notify_all();
        }
    }
}

void ThreadPool::RunErased(std::size_t parts, void (*call)(void*, std::size_t), void* work)
{
    std::vector<std::exception_ptr> failures;
    try {
        failures.resize(parts);
    } catch (const std::bad_alloc&) {
        for (std::size_t part = 0; part < parts; ++part) {
            call(work, part);
        }
        return;
    }
    Job job{call, work, parts, failures};
    bool queued = false;
    if (!workers_.empty() && parts > 1) {
        try {
            const std::lock_guard lock(mutex_);
            jobs_.push_back(&job);
            queued = true;
        } catch (const std::bad_alloc&) {
            // not queued: this thread takes every part
        }
    }
    if (queued) {
        const std::size_t wanted = std::min(parts - 1, workers_.size());
        for (std::size_t i = 0; i < wanted; ++i) {
            wake_.notify_one();
        }
    }
    const std::size_t ran = job.Take();
    if (queued) {
        std::unique_lock lock(mutex_);
        job.finished += ran;
        done_.wait(lock, [&job] { return job.Done(); });
        // Taken out under the lock, so that no worker finds it once this returns.
        jobs_.erase(std::remove(jobs_.begin(), jobs_.end(), &job), jobs_.end());
    }
    for (const std::exception_ptr& failure : failures) {
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
}

} // namespace catalogue::detail
