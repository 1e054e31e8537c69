#pragma once

// The ends of the program that no window sees: SIGTERM and SIGHUP (a logout, a shutdown) and
// an exit() from inside Qt (its X11 connection lost, which the xcb plugin ends the program
// on). Each runs the hook given, on the window's thread, before the program ends.

#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace platform {

class ShutdownHooks : public QObject
{
    Q_OBJECT

public:
    // While it lives, `keep` runs on SIGTERM and SIGHUP, after which the program ends at once
    // with 128 + the signal's number, and on an exit() that ends the program meanwhile. One
    // at a time. Throws std::system_error when the signals' pipe cannot be made.
    explicit ShutdownHooks(std::function<void()> keep);
    // The signals take their default action again; an exit from now on runs nothing.
    ~ShutdownHooks() override;
    ShutdownHooks(const ShutdownHooks&) = delete;
    ShutdownHooks& operator=(const ShutdownHooks&) = delete;

private:
    void SignalArrived();
    static void AtExit();

    std::function<void()> keep_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace platform
