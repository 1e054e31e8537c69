#pragma once

// Controls placed where the window design puts them, found later by their names.

#include <QPushButton>
#include <QRect>
#include <QString>

#include <initializer_list>

namespace platform {

// A push button named `name`, at `geometry` in `parent`; Return and Enter press it when it
// has the keyboard, as Space does.
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, QRect geometry);

// Tab and Shift+Tab go through `controls` in the order given.
void SetTabOrder(std::initializer_list<QWidget*> controls);

} // namespace platform
