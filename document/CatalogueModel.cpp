#include "document/CatalogueModel.h"

#include "catalogue/catalogue.h"
#include "document/CodePage1251.h"

TCatalogueModel::TCatalogueModel(catalogue::Table& table, QObject* parent)
    : QAbstractTableModel(parent), table_(table)
{}

int TCatalogueModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : table_.RowCount() - 1;
}

int TCatalogueModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : catalogue::ColumnCount;
}

QVariant TCatalogueModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.model() != this) {
        return {};
    }
    // The grid shows texts and nothing else; every other role keeps the view's defaults.
    switch (role) {
    case Qt::DisplayRole:
        return platform::FromCp1251(table_.Cells(index.column(), TableRow(index)));
    default:
        return {};
    }
}

QVariant TCatalogueModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= catalogue::ColumnCount) {
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
        return platform::FromCp1251(table_.Cells(section, 0));
    default:
        return {};
    }
}

Qt::ItemFlags TCatalogueModel::flags(const QModelIndex& index) const
{
    // Selectable but never editable in place: texts change only through the commands.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

TCatalogueModel::Reset::Reset(TCatalogueModel& model, ResetKind kind)
    : model_(model), formerOrderOnly_(model.orderOnlyReset_)
{
    ++model_.openBrackets_;
    model_.orderOnlyReset_ = kind == ResetKind::Order;
    model_.beginResetModel();
}

TCatalogueModel::Reset::~Reset()
{
    model_.endResetModel();
    model_.orderOnlyReset_ = formerOrderOnly_;
    --model_.openBrackets_;
}

TCatalogueModel::RowChange TCatalogueModel::RowChange::Insertion(TCatalogueModel& model, int row,
                                                                 int count)
{
    return RowChange(model, true, row, count);
}

TCatalogueModel::RowChange TCatalogueModel::RowChange::Removal(TCatalogueModel& model, int row,
                                                               int count)
{
    return RowChange(model, false, row, count);
}

TCatalogueModel::RowChange::RowChange(TCatalogueModel& model, bool insertion, int row, int count)
    : model_(model), insertion_(insertion),
      rowsAfter_(model.rowCount() + (insertion ? count : -count))
{
    ++model_.openBrackets_;
    if (insertion_) {
        model_.beginInsertRows({}, row - 1, row + count - 2);
    } else {
        model_.beginRemoveRows({}, row - 1, row + count - 2);
    }
}

TCatalogueModel::RowChange::~RowChange()
{
    if (insertion_) {
        model_.endInsertRows();
    } else {
        model_.endRemoveRows();
    }
    // Qt has no way to take back an announced row; a refresh shows the table as it is.
    if (model_.rowCount() != rowsAfter_) {
        model_.beginResetModel();
        model_.endResetModel();
    }
    --model_.openBrackets_;
}

TCatalogueModel::CellChange::CellChange(TCatalogueModel& model, int col, int row)
    : model_(model), cell_(model.IndexOfCell(col, row))
{
    ++model_.openBrackets_;
    emit model_.cellAboutToChange(cell_);
}

TCatalogueModel::CellChange::~CellChange()
{
    emit model_.dataChanged(cell_, cell_, {Qt::DisplayRole});
    --model_.openBrackets_;
}

QModelIndex TCatalogueModel::CurrentIndex() const
{
    if (table_.RowCount() < 2) {
        return {};
    }
    return IndexOfCell(table_.Col(), table_.Row());
}

void TCatalogueModel::TakeCurrent(const QModelIndex& index)
{
    if (index.isValid() && !Changing()) {
        table_.SetCurrent(index.column(), TableRow(index));
    }
}

void TCatalogueModel::HeaderChanged()
{
    emit headerDataChanged(Qt::Horizontal, 0, catalogue::ColumnCount - 1);
}
