#include "ui/platform/ShutdownHooks.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

// A signal handler may only write to a descriptor: the number goes down this pipe, and the
// window's thread reads it when its loop comes round (the self-pipe).
std::array<int, 2> signalPipe{-1, -1};
ShutdownHooks* installed = nullptr;

constexpr std::array<int, 2> HookedSignals{SIGTERM, SIGHUP};

void OnSignal(int number)
{
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(number);
    // A full pipe already holds a signal to act on.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}

void Handle(int number, void (*handler)(int))
{
    struct sigaction action
    {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(number, &action, nullptr);
}

} // namespace

ShutdownHooks::ShutdownHooks(std::function<void()> keep) : keep_(std::move(keep))
{
    if (signalPipe[0] < 0 && ::pipe2(signalPipe.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
        throw std::system_error(errno, std::generic_category(), "pipe2");
    }
    notifier_ = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &ShutdownHooks::SignalArrived);
    installed = this;
    // Registered once; it does nothing while no hooks are installed.
    static const bool registered = std::atexit(&ShutdownHooks::AtExit) == 0;
    (void)registered;
    for (const int number : HookedSignals) {
        Handle(number, &OnSignal);
    }
}

ShutdownHooks::~ShutdownHooks()
{
    for (const int number : HookedSignals) {
        Handle(number, SIG_DFL);
    }
    installed = nullptr;
}

void ShutdownHooks::SignalArrived()
{
    unsigned char number = 0;
    if (::read(signalPipe[0], &number, 1) != 1) {
        return;
    }
    installed = nullptr;
    keep_();
    // No question, no window: the work not saved is in what `keep` kept.
    ::_exit(128 + number);
}

void ShutdownHooks::AtExit()
{
    if (ShutdownHooks* hooks = std::exchange(installed, nullptr)) {
        hooks->keep_();
    }
}

} // namespace platform
