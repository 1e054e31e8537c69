#pragma once

// The windows' runner of the document's long steps: each runs under the busy cursor, on a
// worker, with the progress window over the window given (ui/LongOperation.h), named for the
// user ("Открытие склад.dat…").

#include "document/StepRunner.h"

#include <QString>

#include <functional>

class QWidget;

class TWindowStepRunner final : public TStepRunner
{
public:
    // `window` is where the progress window shows; it outlives the runner.
    explicit TWindowStepRunner(QWidget* window) : window_(window) {}

    void Run(const TStepName& step, OnExit onExit,
             const std::function<void(catalogue::Progress&)>& work) override;

    // The progress window's label for `step`.
    static QString Label(const TStepName& step);

private:
    QWidget* window_;
};
