/*
 * Sets up a read-only table view with fixed cell sizes and, on request, a filter that lets the
 * right button choose the current cell. The grid is configured first and its sections are sized
 * last, once the model has given the header its columns. The filter sits on the viewport, where a
 * table view gets its mouse events.
 */
#include "ui/platform/DesignedGrid.h"

#include "ui/platform/CutTextToolTips.h"

#include <QEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTableView>

namespace platform {
namespace {

// Takes the right button's presses on the grid's viewport, where it is installed. A child of
// the grid, it lives as long as the grid and needs nothing else.
class RightButtonFilter : public QObject
{
public:
    explicit RightButtonFilter(QTableView* grid) : QObject(grid), grid_(grid) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::RightButton) {
                break;
            }
            // The event comes from the viewport, whose coordinates indexAt() expects, so no
            // mapping is needed.
            const QModelIndex cell = grid_->indexAt(mouse->position().toPoint());
            // Inside the selected range the range stays, and its current cell with it.
            if (event->type() == QEvent::MouseButtonPress && cell.isValid() &&
                !grid_->selectionModel()->isSelected(cell)) {
                // Moves the current cell and replaces the old selection in one step, so the two
                // cannot disagree.
                grid_->selectionModel()->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect);
            }
            // Release and double-click are swallowed as well as the press, so the view never sees
            // half of a right click.
            return true;
        }
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QTableView* grid_;
};

void SizeCells(QTableView* grid, int rowHeight, std::span<const int> columnWidths)
{
    QHeaderView* rows = grid->verticalHeader();
    rows->hide();
    // The style's own minimum could otherwise override a small rowHeight.
    rows->setMinimumSectionSize(1);
    rows->setDefaultSectionSize(rowHeight);
    rows->setSectionResizeMode(QHeaderView::Fixed);

    QHeaderView* header = grid->horizontalHeader();
    header->setFixedHeight(rowHeight);
    header->setSectionsClickable(false);
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setMinimumSectionSize(1);
    header->setStretchLastSection(false);
    // Columns beyond the given widths keep the default size; a width without a column is ignored
    // by the header.
    for (std::size_t column = 0; column < columnWidths.size(); ++column) {
        header->resizeSection(static_cast<int>(column), columnWidths[column]);
    }
    header->setSectionResizeMode(QHeaderView::Fixed);
}

} // namespace

QTableView* MakeDesignedGrid(QWidget* parent, const char* name, QAbstractItemModel* model,
                             QRect geometry, int rowHeight, std::span<const int> columnWidths)
{
    auto* grid = new QTableView(parent);
    grid->setObjectName(QLatin1String(name));
    grid->setGeometry(geometry);
    grid->setFrameShape(QFrame::NoFrame);
    // Must come before SizeCells(): without a model the header has no sections, and the widths
    // would be lost.
    grid->setModel(model);
    grid->setShowGrid(true);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::ContiguousSelection);
    grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid->setTabKeyNavigation(false);
    grid->setWordWrap(false);
    grid->setCornerButtonEnabled(false);
    // The view does not own its delegate, so the grid is made its parent.
    grid->setItemDelegate(new CutTextToolTips(grid));
    SizeCells(grid, rowHeight, columnWidths);
    return grid;
}

void MakeCurrentByRightButton(QTableView* grid)
{
    grid->viewport()->installEventFilter(new RightButtonFilter(grid));
}

} // namespace platform
