#pragma once

// A grid's cells whose text the column cuts ("…") show the whole text as their tooltip; the
// others show none.

#include <QStyledItemDelegate>

namespace platform {

class CutTextToolTips : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
};

} // namespace platform
