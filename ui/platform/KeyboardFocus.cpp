#include "ui/platform/KeyboardFocus.h"

#include <QWidget>

namespace platform {

void ReturnKeyboardTo(QWidget* widget)
{
    if (widget == nullptr) {
        return;
    }
    QWidget* window = widget->window();
    if (!window->isVisible()) {
        return;
    }
    window->raise();
    window->activateWindow();
}

} // namespace platform
