#pragma once

// The catalogue table as the grid sees it. The model reads the one table in place: row 0 of
// the table is the grid's header, table row r + 1 is the model's row r. It holds no copy of
// any text.

#include "catalogue/table_edit.h"

#include <QAbstractTableModel>

#include <optional>

// A table cell, (column, row) as catalogue::Table counts them.
struct TTableCell
{
    int col = 0;
    int row = 0;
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

    // Who makes an edit: a step of the history (done, undone or redone), which those who
    // follow the table keep as a change, or the document putting a new list in place (a read,
    // Create, a recovered list), of which the document tells them itself.
    enum class EditSource
    {
        Step,
        NewList,
    };

    // The one way the table changes: does `edit` (catalogue::Apply) and then, when given, makes
    // `select` the current cell (a cell the table has after the edit, the caller's to know), and
    // returns the edit that takes it back. The views learn of
    // exactly the rows the edit touches: rows added, inserted or deleted as those rows when
    // they are one run (else one reset), one cell's text as that cell, a reorder or a replace by
    // one reset, never one a row. editAboutToBeApplied comes before the table changes and
    // editApplied after, also when the edit fails; while they are open, Changing() is true.
    // Throws what catalogue::Apply throws, the table, `edit` and the current cell then as they
    // were.
    catalogue::TableEdit Apply(catalogue::TableEdit&& edit,
                               std::optional<TTableCell> select = std::nullopt,
                               EditSource source = EditSource::Step);

    // Tells the views that the header row's texts have changed.
    void HeaderChanged();

    // Whether an edit is being applied. The views move their current cell with the rows then,
    // which is the model's doing, not the user's.
    bool Changing() const { return applying_; }
    // Whether the reset being announced (modelAboutToBeReset, modelReset) moved the rows and
    // changed nothing else (a reorder): those who keep a sum over the rows keep it then.
    bool OrderOnlyReset() const { return orderOnlyReset_; }

    // The model's index of the table's cell (col, row), row >= 1.
    QModelIndex IndexOfCell(int col, int row) const { return index(row - 1, col); }
    // The table's row of a model index.
    static int TableRow(const QModelIndex& index) { return index.row() + 1; }
    // The table's current cell as the model's index; none with the header row alone.
    QModelIndex CurrentIndex() const;
    // The user moved a view's current cell to `index`: it becomes the table's current cell.
    // Nothing for no cell, nor while an edit is applied (the views then move it with the rows).
    void TakeCurrent(const QModelIndex& index);

signals:
    // The model's index of the one cell an edit sets, before it changes.
    void cellAboutToChange(const QModelIndex& cell);
    // `edit` is about to be done to the table, which is still as it was.
    void editAboutToBeApplied(const catalogue::TableEdit& edit);
    // The edit announced last is done (`done`), or failed and left the table as it was; the
    // current cell is where the edit left it.
    void editApplied(TCatalogueModel::EditSource source, bool done);

private:
    // How the views learn of an edit.
    struct Bracket
    {
        enum class Kind
        {
            None,
            Insert,
            Remove,
            Cell,
            Header,
            Reset,
            Reorder,
        };
        Bracket(Kind kind = Kind::None, int first = 0, int last = 0, QModelIndex cell = {})
            : kind(kind), first(first), last(last), cell(cell)
        {}
        Kind kind;
        // Model rows first..last for Insert and Remove, the cell for Cell.
        int first;
        int last;
        QModelIndex cell;
    };
    Bracket BracketOf(const catalogue::TableEdit& edit) const;
    void Open(const Bracket& bracket);
    void Close(const Bracket& bracket, bool done);

    catalogue::Table& table_;
    bool applying_ = false;
    bool orderOnlyReset_ = false;
};
