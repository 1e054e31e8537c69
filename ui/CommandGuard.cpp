#include "ui/CommandGuard.h"

#include "catalogue/error.h"
#include "ui/dialogs/ErrorBox.h"

#include <new>
#include <stdexcept>

std::string_view CommandErrorMessage(const std::exception& error) noexcept
{
    if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr ||
        dynamic_cast<const std::length_error*>(&error) != nullptr) {
        return catalogue::OutOfMemoryMessage;
    }
    return error.what();
}

void ShowCommandError(QWidget* window, const std::exception& error) noexcept
{
    try {
        platform::ShowErrorBox(window, CommandErrorMessage(error));
    } catch (const std::exception&) {
        // Nothing more can be told; the command is over and the window goes on.
    }
}
