#include "ui/LongOperation.h"

#include "ui/platform/KeyboardFocus.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPointer>
#include <QProgressBar>
#include <QProgressDialog>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <thread>
#include <utility>

std::chrono::milliseconds LongOperation::ProgressWindowDelay{500};
std::chrono::milliseconds LongOperation::ProgressBarInterval{100};
catalogue::ProgressObserver* LongOperation::StepObserver = nullptr;
const char* const LongOperation::WindowName = "ProgressWindow";
std::function<void()> LongOperation::WorkerStarts;

namespace {

// The program's exit command, the window it belongs to, and whether the exit was asked
// during a step; all on the window's thread.
struct ExitCommand
{
    QPointer<QWidget> window;
    QPointer<QAction> command;
    bool asked = false;
};

ExitCommand& Exit()
{
    static ExitCommand exit;
    return exit;
}

// Whether `event` to `watched` asks for the exit: the exit window's closing, or a key of the
// exit command (its ShortcutOverride or its press) in any window.
bool AsksForExit(QObject* watched, QEvent* event)
{
    const ExitCommand& exit = Exit();
    if (event->type() == QEvent::Close) {
        return exit.window != nullptr &&
               (watched == exit.window || watched == exit.window->windowHandle());
    }
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress) {
        return false;
    }
    if (exit.command == nullptr) {
        return false;
    }
    const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
    const QList<QKeySequence> keys = exit.command->shortcuts();
    return std::any_of(keys.begin(), keys.end(), [&pressed](const QKeySequence& key) {
        return pressed.matches(key) == QKeySequence::ExactMatch;
    });
}

// The bar's steps.
constexpr int BarSteps = 1000;

// Keeps the user's input from every window but the progress window while a step runs. An
// application-wide filter rather than disabling the windows: disabling repaints every control
// greyed and back again, a flicker on each short command, and moves the keyboard focus; the
// filter changes nothing that shows. Once the progress window is up, its modality blocks the
// other windows too; the filter still holds off the window manager's close.
class InputBlock : public QObject
{
public:
    InputBlock(LongOperation::OnExit onExit, catalogue::Progress& progress)
        : onExit_(onExit), progress_(progress)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~InputBlock() override { QCoreApplication::instance()->removeEventFilter(this); }
    InputBlock(const InputBlock&) = delete;
    InputBlock& operator=(const InputBlock&) = delete;

    // The window whose input still goes through.
    void LetThrough(QWidget* window) { open_ = window; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (AsksForExit(watched, event)) {
            // Kept for the command's end; the close itself waits for it (the window stays).
            Exit().asked = true;
            if (onExit_ == LongOperation::OnExit::Stop) {
                progress_.RequestStop();
            }
            event->setAccepted(event->type() == QEvent::ShortcutOverride);
            return true;
        }
        switch (event->type()) {
        case QEvent::ShortcutOverride:
            if (!InOpenWindow(watched)) {
                // Taken as the focus control's own key, so that no shortcut fires; the key
                // press that follows is then held off below.
                event->accept();
                return true;
            }
            return false;
        case QEvent::Close:
            if (!InOpenWindow(watched)) {
                event->ignore();
                return true;
            }
            return false;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::Drop:
            return !InOpenWindow(watched);
        default:
            return false;
        }
    }

private:
    bool InOpenWindow(QObject* watched) const
    {
        if (open_ == nullptr) {
            return false;
        }
        if (auto* window = qobject_cast<QWindow*>(watched)) {
            return window == open_->windowHandle();
        }
        // A widget, or an object that belongs to one: the progress window's Escape is a
        // QShortcut of the window, and its Shortcut event goes to that object.
        for (QObject* owner = watched; owner != nullptr; owner = owner->parent()) {
            if (auto* widget = qobject_cast<QWidget*>(owner)) {
                return widget->window() == open_;
            }
        }
        return false;
    }

    LongOperation::OnExit onExit_;
    catalogue::Progress& progress_;
    QPointer<QWidget> open_;
};

void ShowProgress(QProgressBar& bar, const catalogue::Progress& progress)
{
    const std::uint64_t total = progress.Total();
    if (total == 0) {
        // Not known yet: the bar runs to and fro.
        bar.setRange(0, 0);
        return;
    }
    const std::uint64_t done = std::min(progress.Done(), total);
    bar.setRange(0, BarSteps);
    bar.setValue(static_cast<int>(done * BarSteps / total));
}

// The bar is set directly, never through QProgressDialog::setValue, which for a modal window
// runs the event loop from within this one; and the window never closes or resets by itself.
std::unique_ptr<QProgressDialog> MakeProgressWindow(QWidget* window, const QString& step,
                                                    catalogue::Progress& progress)
{
    auto dialog = std::make_unique<QProgressDialog>(window);
    dialog->setObjectName(QLatin1String(LongOperation::WindowName));
    dialog->setWindowTitle(step);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    dialog->setMinimumWidth(360);
    dialog->setLabelText(step);
    dialog->setCancelButtonText(QStringLiteral("Отмена"));
    auto* bar = new QProgressBar(dialog.get());
    bar->setObjectName(QStringLiteral("ProgressBar"));
    bar->setTextVisible(false);
    dialog->setBar(bar);
    // "Отмена" and closing the window come by `canceled`, Escape by `rejected`. The window
    // then hides; the step ends at its next look at the stop, within about a tenth of a second.
    const auto stop = [&progress] { progress.RequestStop(); };
    QObject::connect(dialog.get(), &QProgressDialog::canceled, dialog.get(), stop);
    QObject::connect(dialog.get(), &QDialog::rejected, dialog.get(), stop);
    ShowProgress(*bar, progress);
    return dialog;
}

} // namespace

namespace {

// Waits for the step's end on this thread, one round of the event loop at a time: each round
// takes the events there are, or sleeps until the next one comes, and the worker's end is one
// (it posts to `wake`). Not a nested QEventLoop::exec(): once the program is told to quit
// (QCoreApplication::exit() or quit()) every exec() returns at once until the outermost one
// has, so a wait by exec() would go round without sleeping for as long as the step ran. The
// user's input is taken as it comes, from the step's first moment, for `block` to look at: an
// exit asked (a close, the exit command's keys) is then kept however early it comes, and the
// rest is dropped outside the progress window. Input held back in the window system's queue
// until the step's end would come after the step, when the keys it holds no longer read as
// they were pressed (the modifiers are read again as they are then) and a close finds the
// step over.
void WaitForEnd(const std::atomic<bool>& ended)
{
    while (!ended.load(std::memory_order_acquire)) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
    }
}

// The progress window of a step, from the moment the step has run ProgressWindowDelay to its
// end: it lets its own input through `block` until it is answered.
class ProgressWindowShow
{
public:
    ProgressWindowShow(QWidget* window, const QString& step, catalogue::Progress& progress,
                       InputBlock& block)
        : window_(window), step_(step), progress_(progress), block_(block)
    {
        showTimer_.setSingleShot(true);
        barTimer_.setInterval(LongOperation::ProgressBarInterval);
        QObject::connect(&showTimer_, &QTimer::timeout, &showTimer_, [this] { Show(); });
        QObject::connect(&barTimer_, &QTimer::timeout, &barTimer_, [this] {
            ShowProgress(*progressWindow_->findChild<QProgressBar*>(), progress_);
        });
        // No delay: the window is up before the step begins.
        if (LongOperation::ProgressWindowDelay <= std::chrono::milliseconds::zero()) {
            Show();
        } else {
            showTimer_.start(LongOperation::ProgressWindowDelay);
        }
    }
    ~ProgressWindowShow()
    {
        barTimer_.stop();
        if (progressWindow_ != nullptr) {
            progressWindow_.reset();
            platform::ReturnKeyboardTo(window_);
        }
    }
    ProgressWindowShow(const ProgressWindowShow&) = delete;
    ProgressWindowShow& operator=(const ProgressWindowShow&) = delete;

private:
    void Show()
    {
        progressWindow_ = MakeProgressWindow(window_, step_, progress_);
        block_.LetThrough(progressWindow_.get());
        progressWindow_->show();
        barTimer_.start();
        // Answered, it takes nothing more: the step is stopping.
        const auto answered = [this] { block_.LetThrough(nullptr); };
        QObject::connect(progressWindow_.get(), &QProgressDialog::canceled, &barTimer_, answered);
        QObject::connect(progressWindow_.get(), &QDialog::rejected, &barTimer_, answered);
    }

    QWidget* window_;
    const QString& step_;
    catalogue::Progress& progress_;
    InputBlock& block_;
    std::unique_ptr<QProgressDialog> progressWindow_;
    QTimer showTimer_;
    QTimer barTimer_;
};

} // namespace

void LongOperation::RunOnWorker(QWidget* window, const QString& step, OnExit onExit,
                                catalogue::Progress& progress, const std::function<void()>& work)
{
    // An exit asked before, in a command that goes on to a step of this kind, stops it too.
    if (Exit().asked && onExit == OnExit::Stop) {
        progress.RequestStop();
    }
    InputBlock block(onExit, progress);
    std::exception_ptr failure;
    {
        const ProgressWindowShow progressWindow(window, step, progress, block);
        QObject wake;
        std::atomic<bool> ended{false};
        const std::jthread worker([&] {
            try {
                if (WorkerStarts) {
                    WorkerStarts();
                }
                work();
            } catch (...) {
                failure = std::current_exception();
            }
            ended.store(true, std::memory_order_release);
            QMetaObject::invokeMethod(
                &wake, [] {}, Qt::QueuedConnection);
        });
        // Also when the program is asked to quit meanwhile: the step is waited for, as the
        // worker uses what this frame holds.
        WaitForEnd(ended);
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

void LongOperation::SetExitCommand(QWidget* window, QAction* exit)
{
    Exit().window = window;
    Exit().command = exit;
}

bool LongOperation::TakeExitAsked()
{
    return std::exchange(Exit().asked, false);
}

void LongOperation::RunExitAsked()
{
    if (TakeExitAsked() && Exit().command != nullptr) {
        QMetaObject::invokeMethod(Exit().command, &QAction::trigger, Qt::QueuedConnection);
    }
}

QString StepOnFile(const QString& step, const QString& file)
{
    return step + u' ' + QFileInfo(file).fileName() + u'…';
}
