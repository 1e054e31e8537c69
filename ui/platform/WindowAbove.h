#pragma once

// A top-level window shown above the window it belongs to, without a parent widget.

class QWidget;

namespace platform {

// Shows `window` as belonging to `owner`'s window (WM_TRANSIENT_FOR on X11), so that a window
// manager keeps it above, and gives it the keyboard (ReturnKeyboardTo). Not a child widget: a
// parent would be disabled with its owner, which a window not modal may disable meanwhile.
void ShowAbove(QWidget* window, QWidget* owner);

} // namespace platform
