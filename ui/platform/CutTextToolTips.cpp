/*
 * On each tooltip request, measures the cell's text against the room the style leaves it, then
 * shows the whole text or hides the tooltip.
 */
#include "ui/platform/CutTextToolTips.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QStyle>
#include <QToolTip>

namespace platform {

bool CutTextToolTips::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (event == nullptr || view == nullptr || event->type() != QEvent::ToolTip) {
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }
    QStyleOptionViewItem cell = option;
    // Fills in the index's text and font; the option passed in need not carry them yet.
    initStyleOption(&cell, index);
    // The room the style gives the text, less the margins it keeps on both sides when it draws.
    const QStyle* style = view->style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    const int room =
        style->subElementRect(QStyle::SE_ItemViewItemText, &cell, view).width() - 2 * margin;
    // With a margin of 3 and a text rectangle of 80 pixels the room is 74: a text 74 wide gets no
    // tooltip, one 75 wide does.
    if (cell.fontMetrics.horizontalAdvance(cell.text) > room) {
        QToolTip::showText(event->globalPos(), cell.text, view->viewport(),
                           view->visualRect(index));
    } else {
        QToolTip::hideText();
    }
    return true;
}

} // namespace platform
