#pragma once

// Where the keyboard goes when a dialog or the search window is done.

class QEvent;
class QWidget;

namespace platform {

// Gives the keyboard back to the window that holds `widget` (when it is shown): raised and
// active again. With no window manager nobody else would, and the keys would go nowhere.
// Nothing happens for a null or hidden window.
void ReturnKeyboardTo(QWidget* widget);

// Keeps `front`, a window shown over the disabled `window`, in front: called with each change
// `event` of `window`, when `window` got the keyboard all the same (a window manager that gives
// it to the window clicked whatever its dialogs, or a program that activates it) while `front`
// is shown, `front` comes back in front with the keyboard once this activation is over.
// (isActiveWindow() would be true also while `front`, its transient child, has the keyboard.)
void KeepInFront(QWidget* front, QWidget* window, const QEvent* event);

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
