#pragma once

// The catalogue table as the grid sees it. The model reads the one table in place: row 0 of
// the table is the grid's header, table row r + 1 is the model's row r. It holds no copy of
// any text.

#include <QAbstractTableModel>

namespace catalogue {
class Table;
}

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

    // The brackets of a command's change to the table, each opened before the table changes
    // and closed when its scope ends, also when it ends by an error: the views then show
    // what the command changed before the error. While one is open, Changing() is true.

    // What a Reset changes: the rows themselves (Open, Search, Create), or only their order
    // (Sort and its undo), which leaves every sum over the rows as it was.
    enum class ResetKind
    {
        Rows,
        Order,
    };

    // A change of the whole table (Open, Search, Create, Sort): the views are refreshed once,
    // never once a row, so a million rows cost one reset.
    class Reset
    {
    public:
        explicit Reset(TCatalogueModel& model, ResetKind kind = ResetKind::Rows);
        ~Reset();
        Reset(const Reset&) = delete;
        Reset& operator=(const Reset&) = delete;

    private:
        TCatalogueModel& model_;
        bool formerOrderOnly_;
    };

    // Rows inserted or removed, `count` of them side by side (one by default): the views learn
    // of those rows alone and keep their scroll position and selection. Should the change
    // fail, leaving the table's row count other than announced, the views are refreshed whole
    // instead.
    class RowChange
    {
    public:
        // Rows inserted that will be table rows `row`..`row` + count - 1 (`row` 1..RowCount()
        // before; RowCount() to append).
        static RowChange Insertion(TCatalogueModel& model, int row, int count = 1);
        // Table rows `row`..`row` + count - 1 (data rows) removed, the later rows moving up.
        static RowChange Removal(TCatalogueModel& model, int row, int count = 1);
        ~RowChange();
        RowChange(const RowChange&) = delete;
        RowChange& operator=(const RowChange&) = delete;

    private:
        RowChange(TCatalogueModel& model, bool insertion, int row, int count);

        TCatalogueModel& model_;
        bool insertion_;
        int rowsAfter_;
    };

    // One cell's text changed, table cell (col, row), row >= 1: those who follow the table's
    // values (the stock value, the recovery copy) learn of it before (cellAboutToChange), the
    // views after (dataChanged).
    class CellChange
    {
    public:
        CellChange(TCatalogueModel& model, int col, int row);
        ~CellChange();
        CellChange(const CellChange&) = delete;
        CellChange& operator=(const CellChange&) = delete;

    private:
        TCatalogueModel& model_;
        QModelIndex cell_;
    };

    // Tells the views that the header row's texts have changed.
    void HeaderChanged();

    // Whether a bracket is open. The views move their current cell with the rows then, which
    // is the model's doing, not the user's.
    bool Changing() const { return openBrackets_ > 0; }
    // Whether the reset being announced (modelAboutToBeReset, modelReset) moved the rows and
    // changed nothing else: those who keep a sum over the rows keep it then.
    bool OrderOnlyReset() const { return orderOnlyReset_; }

    // The model's index of the table's cell (col, row), row >= 1.
    QModelIndex IndexOfCell(int col, int row) const { return index(row - 1, col); }
    // The table's row of a model index.
    static int TableRow(const QModelIndex& index) { return index.row() + 1; }
    // The table's current cell as the model's index; none with the header row alone.
    QModelIndex CurrentIndex() const;
    // The user moved a view's current cell to `index`: it becomes the table's current cell.
    // Nothing for no cell, nor while a bracket is open (the views then move it with the rows).
    void TakeCurrent(const QModelIndex& index);

signals:
    // The model's index of the cell that a CellChange names, before it changes.
    void cellAboutToChange(const QModelIndex& cell);

private:
    catalogue::Table& table_;
    int openBrackets_ = 0;
    bool orderOnlyReset_ = false;
};
