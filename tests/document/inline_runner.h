#pragma once

// The document's tests' runner of its long steps: each runs at once on the calling thread, with
// a fresh progress, told to `observer` when one is given (to hold the step at a known point of
// its work, or ask it to stop there).

#include "catalogue/progress.h"
#include "document/StepRunner.h"

#include <functional>

namespace testing_document {

class InlineRunner final : public TStepRunner
{
public:
    explicit InlineRunner(catalogue::ProgressObserver* observer = nullptr) : observer_(observer) {}

    void Run(const TStepName&, OnExit,
             const std::function<void(catalogue::Progress&)>& work) override
    {
        catalogue::Progress progress(observer_);
        work(progress);
    }

private:
    catalogue::ProgressObserver* observer_;
};

} // namespace testing_document
