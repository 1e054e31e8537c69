#include "ui/platform/WindowAbove.h"

#include "ui/platform/KeyboardFocus.h"

#include <QWidget>
#include <QWindow>

namespace platform {

void ShowAbove(QWidget* window, QWidget* owner)
{
    // The native window must exist for its transient parent to be set before it is shown.
    window->winId();
    window->windowHandle()->setTransientParent(owner->window()->windowHandle());
    window->show();
    ReturnKeyboardTo(window);
}

} // namespace platform
