#pragma once

// The catalogue table as the grid sees it. The model reads the one table in place: row 0 of
// the table is the grid's header, table row r + 1 is the model's row r. It holds no copy of
// any text.

#include "ui/platform/MemoryReserve.h"

#include <QAbstractTableModel>

#include <filesystem>
#include <optional>

namespace catalogue {
class Table;
}

// The table's columns, in the order of the record's fields.
enum TColumn : int
{
    KindColumn = 0,
    ModelColumn = 1,
    MakerColumn = 2,
    PriceColumn = 3,
    QuantityColumn = 4,
};

class TCatalogueModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit TCatalogueModel(catalogue::Table& table, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Brackets one command's changes to the table. The views are refreshed once, when the
    // scope ends, also when it ends by an error: what the command changed before the error
    // is shown. Never a refresh per row, so a million rows cost one reset.
    class Change
    {
    public:
        explicit Change(TCatalogueModel& model) : model_(model) { model_.beginResetModel(); }
        // For a command that fills the table from the data file `file`: holds, while the
        // change lasts, the memory that the refresh and an error box need
        // (platform::MemoryReserve), and gives it back just before the refresh. Throws
        // std::bad_alloc when not even that is there, before the model is touched.
        Change(TCatalogueModel& model, const std::filesystem::path& file)
            : model_(model), room_(std::in_place, file)
        {
            model_.beginResetModel();
        }
        ~Change()
        {
            room_.reset();
            model_.endResetModel();
        }
        Change(const Change&) = delete;
        Change& operator=(const Change&) = delete;

    private:
        TCatalogueModel& model_;
        std::optional<platform::MemoryReserve> room_;
    };

    // The model's index of the table's cell (col, row), row >= 1.
    QModelIndex IndexOfCell(int col, int row) const { return index(row - 1, col); }
    // The table's row of a model index.
    static int TableRow(const QModelIndex& index) { return index.row() + 1; }

private:
    catalogue::Table& table_;
};
