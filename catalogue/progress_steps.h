#pragma once

// Used by the operations that report to a Progress; not part of the public interface.

#include <cstdint>

#include "catalogue/progress.h"

namespace catalogue::detail {

// Counts the units of work an operation does on one thread and, every `every` of them, adds
// them to the Progress and looks for a stop, so that the look costs nothing per unit.
class ProgressSteps
{
public:
    ProgressSteps(Progress* progress, std::uint64_t every) : progress_(progress), every_(every) {}

    // Throws Cancelled when a stop was requested at a look.
    void Step(std::uint64_t units = 1)
    {
        pending_ += units;
        if (pending_ >= every_) {
            Flush();
            ThrowIfStopRequested(progress_);
        }
    }
    // Adds the units not yet reported.
    void Flush()
    {
        if (progress_ != nullptr) {
            progress_->Advance(pending_);
        }
        pending_ = 0;
    }

private:
    Progress* progress_;
    std::uint64_t every_;
    std::uint64_t pending_ = 0;
};

} // namespace catalogue::detail
