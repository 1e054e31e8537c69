#pragma once

// The question a command asks before it goes on: "Да", "Нет" or "Отмена" (or "Да" or "Нет").

#include "ui/dialogs/Answer.h"

#include <QString>

class QWidget;

namespace platform {

// Shows the modal question box over `window`: ApplicationTitle() as caption, the question
// icon, `text` and the buttons "Да" (the default), "Нет" and "Отмена"; Escape and the close
// button answer "Отмена". Returns the answer when the user has given it, with the keyboard
// back in `window`. A test answers it through DialogSeam.
Answer AskYesNoCancel(QWidget* window, const QString& text);
// The same box with "Да" (the default) and "Нет" alone; Escape and the close button answer
// "Нет". An answerer's Cancel counts as "Нет" too.
Answer AskYesNo(QWidget* window, const QString& text);

} // namespace platform
