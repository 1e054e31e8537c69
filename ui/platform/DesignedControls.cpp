/*
 * Builds push buttons at fixed positions and chains controls into a tab order. The buttons add
 * Return and Enter to Qt's own key handling, which still receives the other keys.
 */
#include "ui/platform/DesignedControls.h"

#include <QKeyEvent>

namespace platform {
namespace {

// Return and Enter press a focused button as Space does, also outside a dialog.
class TDesignedButton final : public QPushButton
{
public:
    using QPushButton::QPushButton;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        // The keypad's Enter carries KeypadModifier, so that one is masked off; Ctrl+Return still
        // goes to the base class.
        if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            event->accept();
            // A held key repeats: the repeats are swallowed, so one press clicks once.
            if (!event->isAutoRepeat()) {
                click();
            }
            return;
        }
        QPushButton::keyPressEvent(event);
    }
};

} // namespace

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, QRect geometry)
{
    auto* button = new TDesignedButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(geometry);
    return button;
}

void SetTabOrder(std::initializer_list<QWidget*> controls)
{
    const QWidget* before = nullptr;
    for (QWidget* control : controls) {
        // The first control has no predecessor, so three controls make two links.
        if (before != nullptr) {
            QWidget::setTabOrder(const_cast<QWidget*>(before), control);
        }
        before = control;
    }
}

} // namespace platform
