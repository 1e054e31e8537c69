#pragma once

// Every command of the windows runs inside RunCommand: it goes on to its end or to its first
// error, and an error ends it there and is shown in the error box; a step the user stopped
// (catalogue::Cancelled) ends it without a box. No exception ever reaches Qt's event loop,
// which cannot carry one. An exit the user asked for during one of its steps runs after it.

#include "catalogue/progress.h"
#include "ui/LongOperation.h"

#include <exception>
#include <string_view>
#include <utility>

class QWidget;

// The message the error box shows for an error that ended a command. The catalogue's errors
// (catalogue::Error) carry the message for the user in what(); memory running out, or a size
// beyond what the standard containers can hold (std::bad_alloc, std::length_error), reads
// "Out of memory" instead of the library's own wording; anything else the standard library
// throws shows its what().
std::string_view CommandErrorMessage(const std::exception& error) noexcept;

// Shows the error box for `error` over `window`. Should even the box fail (no memory left
// for it), the command has ended all the same and the program goes on.
void ShowCommandError(QWidget* window, const std::exception& error) noexcept;

template <class Command>
void RunCommand(QWidget* window, Command&& command) noexcept
{
    try {
        std::forward<Command>(command)();
    } catch (const catalogue::Cancelled&) {
        // The user's own "Отмена": nothing to tell.
    } catch (const std::exception& error) {
        ShowCommandError(window, error);
    }
    LongOperation::RunExitAsked();
}
