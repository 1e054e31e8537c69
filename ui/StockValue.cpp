/*
 * Keeps a running stock value by following the model's signals. A row's old share is taken off
 * while its old texts can still be read, and its new share is added once the change is in the
 * table, so the two signals of a change must come as a pair.
 */
#include "ui/StockValue.h"

#include "document/CatalogueModel.h"

TStockValue::TStockValue(const catalogue::Table& table, TCatalogueModel& model, QObject* parent)
    : QObject(parent), table_(table), model_(model)
{
    connect(&model, &QAbstractItemModel::modelReset, this, [this] {
        if (!model_.OrderOnlyReset()) {
            SumAgain();
        }
    });
    connect(&model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { Adjust(first, last, 1); });
    // Taken away while the rows are still there to be read.
    connect(&model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex&, int first, int last) { Adjust(first, last, -1); });
    // A row worth 50 that becomes worth 70 loses 50 here and gains 70 on dataChanged.
    connect(&model, &TCatalogueModel::cellAboutToChange, this,
            [this](const QModelIndex& cell) { Adjust(cell.row(), cell.row(), -1); });
    connect(&model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& from, const QModelIndex& to) {
                Adjust(from.row(), to.row(), 1);
            });
    // The signals report only later changes, so the rows already present are summed now.
    SumAgain();
}

void TStockValue::SumAgain()
{
    value_ = catalogue::TableStockValue(table_);
    emit changed();
}

void TStockValue::Adjust(int first, int last, int sign)
{
    // Both ends count, as in Qt's row signals: first 2, last 2 adjusts one row.
    for (int row = first; row <= last; ++row) {
        const catalogue::StockValue value =
            catalogue::RowStockValue(table_, row + 1); // the model's row r is table row r + 1
        if (sign > 0) {
            value_ += value;
        } else {
            value_ -= value;
        }
    }
    emit changed();
}
