#pragma once

// Holds an operation on its worker at its first advance, until the test lets it go: the test
// then acts at a known point of the operation (part of it done, the rest not), whatever the
// machine's speed. Later advances pass.

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "catalogue/progress.h"

namespace testsupport {

class FirstAdvanceHold : public catalogue::ProgressObserver
{
public:
    FirstAdvanceHold() = default;
    // A held worker is let go, so that it can end.
    ~FirstAdvanceHold() { Release(); }
    FirstAdvanceHold(const FirstAdvanceHold&) = delete;
    FirstAdvanceHold& operator=(const FirstAdvanceHold&) = delete;

    void Advanced(catalogue::Progress& /*progress*/) noexcept override
    {
        std::unique_lock lock(mutex_);
        if (held_) {
            return;
        }
        held_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return released_; });
    }

    // Whether a worker came to its first advance. The deadline is there only so that a worker
    // that never comes fails the test rather than hanging it.
    bool WaitUntilHeld()
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::minutes(2), [this] { return held_; });
    }

    void Release()
    {
        const std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    bool released_ = false;
};

} // namespace testsupport
