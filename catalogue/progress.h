#pragma once

#include <atomic>
#include <cstdint>
#include <exception>

namespace catalogue {

class Progress;

// Told of every advance of a Progress, on the thread that advanced it, once the part done
// includes the advance. For tests, which must act at a known point of an operation without
// guessing how long it takes: hold it there until they let go, or ask it to stop, which it
// then sees at its next check. Several threads of one operation may call it at once.
class ProgressObserver
{
public:
    virtual void Advanced(Progress& progress) noexcept = 0;

protected:
    ProgressObserver() = default;
    ~ProgressObserver() = default;
    ProgressObserver(const ProgressObserver&) = default;
    ProgressObserver& operator=(const ProgressObserver&) = default;
};

// The state of one long operation (a load, a save, a search, a sort), shared between the
// operation, which may run on a worker thread, and the window that shows how far it is and
// may ask it to stop. Every member may be called from any thread.
class Progress
{
public:
    Progress() = default;
    // Every advance is also told to `observer` (none when null), which outlives this.
    explicit Progress(ProgressObserver* observer) noexcept : observer_(observer) {}

    // The amount of work, in the operation's own unit (bytes, records, rows); 0 while unknown.
    void SetTotal(std::uint64_t total) noexcept { total_.store(total, std::memory_order_relaxed); }
    std::uint64_t Total() const noexcept { return total_.load(std::memory_order_relaxed); }
    // The part done so far.
    void Advance(std::uint64_t by) noexcept
    {
        done_.fetch_add(by, std::memory_order_relaxed);
        if (observer_ != nullptr) {
            observer_->Advanced(*this);
        }
    }
    std::uint64_t Done() const noexcept { return done_.load(std::memory_order_relaxed); }

    // Asks the operation to stop at its next check; it then throws Cancelled, leaving what it
    // works on as it was before it began.
    void RequestStop() noexcept { stop_.store(true, std::memory_order_relaxed); }
    bool StopRequested() const noexcept { return stop_.load(std::memory_order_relaxed); }

private:
    ProgressObserver* const observer_ = nullptr;
    std::atomic<std::uint64_t> total_{0};
    std::atomic<std::uint64_t> done_{0};
    std::atomic<bool> stop_{false};
};

// Thrown by an operation that stopped because its Progress asked it to. Not an error: the
// windows show no box for it.
class Cancelled : public std::exception
{
public:
    const char* what() const noexcept override { return "Cancelled"; }
};

// Throws Cancelled when `progress` is set and a stop was requested.
inline void ThrowIfStopRequested(const Progress* progress)
{
    if (progress != nullptr && progress->StopRequested()) {
        throw Cancelled();
    }
}

} // namespace catalogue
