#pragma once

// Every command of the windows runs inside RunCommand: it goes on to its end or to its first
// error, and an error ends it there and is shown in the error box. No exception ever
// reaches Qt's event loop, which cannot carry one.

#include "ui/ErrorBox.h"

#include <exception>
#include <utility>

namespace platform {

// The catalogue's errors (catalogue::Error) are std::exceptions whose what() is the message
// for the user; anything else the standard library throws (out of memory, say) is shown the
// same way, so the program goes on in every case.
template <class Command>
void RunCommand(QWidget* window, Command&& command) noexcept
{
    try {
        std::forward<Command>(command)();
    } catch (const std::exception& error) {
        ShowErrorBox(window, error.what());
    }
}

} // namespace platform
