#include "ui/platform/KeyboardFocus.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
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

void KeepInFront(QWidget* front, QWidget* window, const QEvent* event)
{
    if (event->type() == QEvent::ActivationChange && QApplication::activeWindow() == window &&
        front != nullptr && front->isVisible()) {
        QTimer::singleShot(0, front, [front] { ReturnKeyboardTo(front); });
    }
}

} // namespace platform
