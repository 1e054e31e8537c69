#include "ui/platform/GridPopup.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTableView>

namespace platform {
namespace {

// Takes the context menu requests of the grid and of its viewport, where it is installed: the
// viewport gets the right button's, the grid itself the Menu key's (it has the keyboard) and
// those passed on by the header, which open nothing. A child of the grid.
class PopupOpener : public QObject
{
public:
    PopupOpener(QTableView* grid, QMenu* popup) : QObject(grid), grid_(grid), popup_(popup)
    {
        QObject::connect(popup, &QMenu::aboutToHide, this, [this] { EnableEntries(true); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ContextMenu) {
            return QObject::eventFilter(watched, event);
        }
        const auto* request = static_cast<QContextMenuEvent*>(event);
        QWidget* viewport = grid_->viewport();
        QPoint at = request->globalPos();
        bool onCell = false;
        if (request->reason() == QContextMenuEvent::Keyboard) {
            const QModelIndex current = grid_->currentIndex();
            onCell = grid_->model()->rowCount() > 0;
            if (current.isValid()) {
                at = viewport->mapToGlobal(grid_->visualRect(current).center());
            }
        } else if (watched == viewport) {
            onCell = grid_->indexAt(request->pos()).isValid();
        } else {
            // Passed on by the header row, whose captions are no cells: no menu.
            return true;
        }
        EnableEntries(onCell);
        popup_->popup(at);
        return true;
    }

private:
    void EnableEntries(bool enabled)
    {
        for (QAction* entry : popup_->actions()) {
            entry->setEnabled(enabled);
        }
    }

    QTableView* grid_;
    QMenu* popup_;
};

} // namespace

void AttachGridPopup(QTableView* grid, QMenu* popup)
{
    auto* opener = new PopupOpener(grid, popup);
    grid->setContextMenuPolicy(Qt::DefaultContextMenu);
    grid->installEventFilter(opener);
    grid->viewport()->installEventFilter(opener);
}

} // namespace platform
