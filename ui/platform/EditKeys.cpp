#include "ui/platform/EditKeys.h"

#include <QEvent>
#include <QKeyEvent>
#include <QTableView>

#include <utility>

namespace platform {
namespace {

bool IsEditKey(const QKeyEvent& key)
{
    // The keypad's Enter carries the keypad modifier.
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    return modifiers == Qt::NoModifier &&
           (key.key() == Qt::Key_F2 || key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter);
}

// Takes the edit keys of the grid, where it is installed. A child of the grid.
class EditKeyFilter : public QObject
{
public:
    EditKeyFilter(QTableView* grid, std::function<void()> edit)
        : QObject(grid), edit_(std::move(edit))
    {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && IsEditKey(*static_cast<QKeyEvent*>(event))) {
            // Held down, a key repeats: one question is enough.
            if (!static_cast<QKeyEvent*>(event)->isAutoRepeat()) {
                edit_();
            }
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> edit_;
};

} // namespace

void OnEditKeys(QTableView* grid, std::function<void()> edit)
{
    grid->installEventFilter(new EditKeyFilter(grid, std::move(edit)));
}

} // namespace platform
