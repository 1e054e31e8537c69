#pragma once

// A command's long step (reading or writing a file, a search, a sort) runs on a worker thread
// while the window's thread goes on serving the windows: they keep painting but take no input,
// so the program still does one command at a time, and a step that lasts shows the progress
// window, whose "Отмена" asks the step to stop.

#include "catalogue/progress.h"
#include "document/StepRunner.h"

#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

class QAction;
class QWidget;

class LongOperation
{
public:
    // How long a step runs before the progress window shows; a shorter one shows nothing at
    // all. Tests lower it.
    static std::chrono::milliseconds ProgressWindowDelay;
    // How often the bar is brought up to date from the step's progress. Tests lower it to
    // see the step's first progress at once.
    static std::chrono::milliseconds ProgressBarInterval;
    // Told of every advance of each step's progress; none in the program. Tests set it to hold
    // a step at a known point of its work until they let it go.
    static catalogue::ProgressObserver* StepObserver;

    // The object name of the progress window.
    static const char* const WindowName;

    // What an exit asked during a step does to it (TStepRunner::OnExit): a step that stops
    // does so as by "Отмена".
    using OnExit = TStepRunner::OnExit;

    // The program's exit command and the window it belongs to. During a step their input is
    // not dropped as every other input is: the closing of that window and the command's keys,
    // in any window (the progress window too), ask for the exit, which the command that ran
    // the step runs once it has ended (RunCommand, with the question where changes remain).
    static void SetExitCommand(QWidget* window, QAction* exit);
    // Whether the exit was asked during a step since the last call; forgets it.
    static bool TakeExitAsked();
    // Runs the exit command, queued after the command now running, when the exit was asked
    // during a step.
    static void RunExitAsked();

    // Runs on the worker before each step's work: the tests hold a step there.
    static std::function<void()> WorkerStarts;

    // Runs work(progress) on a worker thread, `progress` a fresh catalogue::Progress, and
    // returns what it returns; `work` may read what the windows show but must change nothing
    // of it. Meanwhile this thread runs an event loop: every window repaints, but none takes
    // a key, a mouse button, the wheel or a close, apart from the progress window; that input
    // is dropped, not kept for after the step, while an exit asked is kept from the step's
    // first moment, before the progress window shows as after. That window
    // shows, application-modal over `window`, once the step has run ProgressWindowDelay: its
    // label is `step`, its bar follows progress.Done() of progress.Total(), and its "Отмена"
    // (or closing it) calls progress.RequestStop(). Whatever `work` throws is thrown here once
    // the worker has ended: catalogue::Cancelled after a stop it saw, its errors otherwise.
    // `onExit` says what an exit asked meanwhile does to the step.
    template <class Work>
    static auto Run(QWidget* window, const QString& step, OnExit onExit, Work&& work)
        -> std::invoke_result_t<Work&, catalogue::Progress&>;

private:
    // Runs `work` on the worker thread as Run describes; rethrows what it threw.
    static void RunOnWorker(QWidget* window, const QString& step, OnExit onExit,
                            catalogue::Progress& progress, const std::function<void()>& work);
};

// The label of the progress window for a step on a file, named without its folder:
// "Открытие склад.dat…".
QString StepOnFile(const QString& step, const QString& file);

template <class Work>
auto LongOperation::Run(QWidget* window, const QString& step, OnExit onExit, Work&& work)
    -> std::invoke_result_t<Work&, catalogue::Progress&>
{
    using Result = std::invoke_result_t<Work&, catalogue::Progress&>;
    catalogue::Progress progress(StepObserver);
    if constexpr (std::is_void_v<Result>) {
        RunOnWorker(window, step, onExit, progress, [&] { work(progress); });
    } else {
        std::optional<Result> result;
        RunOnWorker(window, step, onExit, progress, [&] { result.emplace(work(progress)); });
        return std::move(*result);
    }
}
