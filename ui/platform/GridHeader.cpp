#include "ui/platform/GridHeader.h"

#include <QEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTableView>

#include <utility>

namespace platform {
namespace {

// Notes whether Shift was held as a button went down on the header, where it is installed:
// the header's click signal carries no modifiers, and the keyboard's state at the release may
// no longer be the one the user clicked with. A child of the header.
class ShiftOnPress : public QObject
{
public:
    explicit ShiftOnPress(QHeaderView* header) : QObject(header) {}

    bool Held() const { return held_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress ||
            event->type() == QEvent::MouseButtonDblClick) {
            held_ = static_cast<QMouseEvent*>(event)->modifiers().testFlag(Qt::ShiftModifier);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool held_ = false;
};

} // namespace

void MakeHeaderWorkable(QTableView* grid, std::function<void(int column)> clicked)
{
    QHeaderView* header = grid->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(false);
    // A click names a column; it does not select one, nor move the current cell.
    header->setHighlightSections(false);
    QObject::disconnect(header, &QHeaderView::sectionPressed, grid, nullptr);
    QObject::disconnect(header, &QHeaderView::sectionEntered, grid, nullptr);
    // A column fits the rows in view alone (the view counts them by the row header's
    // precision), not the thousand after them that it would measure besides.
    grid->verticalHeader()->setResizeContentsPrecision(0);
    header->setResizeContentsPrecision(0);
    auto* shift = new ShiftOnPress(header);
    header->viewport()->installEventFilter(shift);
    // The view fits a column to its rows in view on a double-click on the column's border
    // (QHeaderView::sectionHandleDoubleClicked, which QTableView takes to resizeColumnToContents).
    QObject::connect(header, &QHeaderView::sectionClicked, grid,
                     [shift, clicked = std::move(clicked)](int column) {
                         if (!shift->Held()) {
                             clicked(column);
                         }
                     });
}

} // namespace platform
