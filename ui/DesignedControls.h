#pragma once

// Controls placed where the window design puts them, found later by their names.

#include <QPushButton>
#include <QRect>
#include <QString>

namespace platform {

// A push button named `name`, at `geometry` in `parent`.
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, QRect geometry);

} // namespace platform
