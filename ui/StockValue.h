#pragma once

// The stock value of the table the model shows (catalogue/stock_value.h), kept up to date by
// the model's changes: a row added, changed or deleted (also by an undo or a redo) adjusts the
// sum by that row alone; only a change of the whole table (a load, a search, their undo,
// Create) sums the rows again, over all cores for a large table. A sort (or its undo) only
// moves the rows, which leaves the sum and the rows left out as they were: it keeps the value.

#include "catalogue/stock_value.h"

#include <QObject>

class QModelIndex;
class TCatalogueModel;

class TStockValue : public QObject
{
    Q_OBJECT

public:
    TStockValue(const catalogue::Table& table, TCatalogueModel& model, QObject* parent = nullptr);

    const catalogue::StockValue& Value() const { return value_; }

signals:
    // The value, or the number of rows, has changed.
    void changed();

private:
    void SumAgain();
    // Adds (`sign` 1) or takes away (-1) what the model's rows first..last add.
    void Adjust(int first, int last, int sign);

    const catalogue::Table& table_;
    const TCatalogueModel& model_;
    catalogue::StockValue value_;
};
