#pragma once

// How a failed command is reported: the application's modal error box.

#include <QMessageBox>
#include <QString>

#include <functional>
#include <string_view>

class QWidget;

namespace platform {

// The program file's name without its folder and from its first full stop on, the first
// letter as the name has it and the others small: "kloverin" for kloverin.
QString ApplicationTitle();
// The same rule for any program file.
QString ApplicationTitleOf(const QString& programFile);

// The message as the box shows it: a full stop is added unless the last character's code is
// at most that of the full stop. `message` is Windows-1251 bytes, as the catalogue's errors
// carry them.
QString ErrorBoxText(std::string_view message);

// Shows the modal error box over `window`: ErrorBoxText(message), the error icon, one "OK"
// button and ApplicationTitle() as caption; returns when the user has closed it, with the
// keyboard back in `window`. A test watches it through DialogSeam.
void ShowErrorBox(QWidget* window, std::string_view message);

// What the error box and the information box share: the modal box "objectName" over `window`
// with `icon`, ApplicationTitle() as caption, `text` and one "OK" button, or, where a test
// installed one, `answerer` told the caption and the text instead.
void ShowOkBox(QWidget* window, QMessageBox::Icon icon, const QString& objectName,
               const QString& text,
               const std::function<void(const QString& caption, const QString& text)>& answerer);

} // namespace platform
