#pragma once

// What the program tells the user without a question or an error: a modal information box.

#include <QString>

class QWidget;

namespace platform {

// Shows the modal information box "InformationBox" over `window`: ApplicationTitle() as
// caption, the information icon, `text` and one "OK" button; returns when the user has closed
// it, with the keyboard back in `window`.
void ShowInformationBox(QWidget* window, const QString& text);

} // namespace platform
