#pragma once

// The prompt every command asks its questions with.

#include <QString>

#include <optional>
#include <string>
#include <string_view>

class QWidget;

namespace platform {

// Asks one question in a modal dialog over `owner` (its window gets the keyboard back after):
// the caption, the prompt above a one-line field holding `defaultText` selected, at most 255
// characters, and the buttons "OK" and "Cancel". Returns the edited text on "OK",
// `defaultText` on "Cancel" or when the dialog is closed; the caller never learns which.
// `defaultText` and the result are Windows-1251 bytes. A test answers it through DialogSeam.
std::string InputBox(QWidget* owner, const QString& caption, const QString& prompt,
                     std::string_view defaultText);

// The same prompt for a question whose "Cancel" ends the command: the edited text on "OK",
// nothing on "Cancel" or when the dialog is closed.
std::optional<std::string> InputBoxOrCancel(QWidget* owner, const QString& caption,
                                            const QString& prompt, std::string_view defaultText);

// The longest answer the prompt's field takes.
inline constexpr int InputBoxMaxLength = 255;

} // namespace platform
