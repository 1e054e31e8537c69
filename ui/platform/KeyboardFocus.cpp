#include "ui/platform/KeyboardFocus.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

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
    // Not activateWindow(): Qt counts a window active while its transient parent has the
    // keyboard (the search window while the main window has it), and would then ask nothing.
    QWindow* handle = window->windowHandle();
    if (handle != nullptr && QGuiApplication::focusWindow() != handle) {
        handle->requestActivate();
    }
}

} // namespace platform
