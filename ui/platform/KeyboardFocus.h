#pragma once

// Where the keyboard goes when a dialog or the search window is done.

class QWidget;

namespace platform {

// Gives the keyboard back to the window that holds `widget` (when it is shown): raised and
// active again. With no window manager nobody else would, and the keys would go nowhere.
// Nothing happens for a null or hidden window.
void ReturnKeyboardTo(QWidget* widget);

// Gives the keyboard back to the window that holds `widget` when it goes (ReturnKeyboardTo).
class KeyboardReturn
{
public:
    explicit KeyboardReturn(QWidget* widget) : widget_(widget) {}
    ~KeyboardReturn() { ReturnKeyboardTo(widget_); }
    KeyboardReturn(const KeyboardReturn&) = delete;
    KeyboardReturn& operator=(const KeyboardReturn&) = delete;

private:
    QWidget* widget_;
};

} // namespace platform
