/*
 * Shortens the label's text to its current width when painting and leaves the stored text whole.
 * Painting and the tooltip both take the cut form from Shown(), so the tooltip appears exactly
 * when something is hidden. The size hints let a layout squeeze the label to zero width.
 */
#include "ui/platform/CutLabel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QToolTip>

namespace platform {

CutLabel::CutLabel(Room room, QWidget* parent) : QLabel(parent), room_(room)
{
    // Ignored makes the layout disregard the hint's width and hand over what space is left.
    setSizePolicy(room == Room::Rest ? QSizePolicy::Ignored : QSizePolicy::Preferred,
                  QSizePolicy::Preferred);
}

QSize CutLabel::minimumSizeHint() const
{
    return {0, QLabel::minimumSizeHint().height()};
}

QSize CutLabel::sizeHint() const
{
    const QSize whole = QLabel::sizeHint();
    return room_ == Room::Rest ? QSize(0, whole.height()) : whole;
}

QString CutLabel::Shown() const
{
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

bool CutLabel::event(QEvent* event)
{
    if (event->type() != QEvent::ToolTip) {
        return QLabel::event(event);
    }
    if (Shown() != text()) {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text(), this);
    } else {
        QToolTip::hideText();
    }
    return true;
}

void CutLabel::paintEvent(QPaintEvent* /*event*/)
{
    const QRect room = contentsRect();
    // Recomputed at each paint, so a resize needs no stored state.
    const QString shown = Shown();
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    style()->drawItemText(&painter, room, static_cast<int>(alignment()), option.palette,
                          isEnabled(), shown, foregroundRole());
}

} // namespace platform
