#pragma once

// How the document runs a command's long step (reading or writing a file, a search, a sort)
// without knowing the windows: it hands the work to a runner, which the windows implement with
// their progress window and tests implement inline or holding the step where they choose.

#include "catalogue/progress.h"

#include <QString>

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

// Which step runs, for the runner to name it to the user.
struct TStepName
{
    enum class Kind
    {
        Open,
        Save,
        Sort,
        Search,
        Export,
        Import,
    };
    Kind kind;
    // The file the step works on, as the user named it; empty for a sort.
    QString file;
};

class TStepRunner
{
public:
    // What the user's asking to end the program during a step does to the step: one that
    // writes (a save, an export) finishes, so that nothing is left half written; one that
    // reads or reorders (an open, a search, a sort) stops, as a stop the user asks for.
    enum class OnExit
    {
        Finish,
        Stop,
    };

    // Runs work(progress), `progress` a fresh catalogue::Progress that the runner may ask to
    // stop, and returns once the work has ended; rethrows what it threw (catalogue::Cancelled
    // after a stop it saw). `work` may read what the windows show but changes nothing of it, so
    // the runner may run it on another thread while the windows paint.
    virtual void Run(const TStepName& step, OnExit onExit,
                     const std::function<void(catalogue::Progress&)>& work) = 0;

    // Run, for work that returns a value: returns what it returns.
    template <class Work>
    auto RunFor(const TStepName& step, OnExit onExit, Work&& work)
        -> std::invoke_result_t<Work&, catalogue::Progress&>;

protected:
    TStepRunner() = default;
    ~TStepRunner() = default;
    TStepRunner(const TStepRunner&) = default;
    TStepRunner& operator=(const TStepRunner&) = default;
};

template <class Work>
auto TStepRunner::RunFor(const TStepName& step, OnExit onExit, Work&& work)
    -> std::invoke_result_t<Work&, catalogue::Progress&>
{
    using Result = std::invoke_result_t<Work&, catalogue::Progress&>;
    if constexpr (std::is_void_v<Result>) {
        Run(step, onExit, [&work](catalogue::Progress& progress) { work(progress); });
    } else {
        std::optional<Result> result;
        Run(step, onExit,
            [&work, &result](catalogue::Progress& progress) { result.emplace(work(progress)); });
        return std::move(*result);
    }
}
