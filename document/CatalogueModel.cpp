/*
 * Serves the table's texts to Qt's views, decoding a cell each time one is asked for, and
 * surrounds each edit made through Apply with the notifications Qt's models need. Apply derives a
 * Bracket from the edit while the table is still as it was, Open sends the half due before the
 * change, catalogue::Apply changes the table, and Close sends the matching half, after a failure
 * too. BracketOf, Open and Close must therefore agree on what each kind means.
 */
#include "document/CatalogueModel.h"

#include "catalogue/catalogue.h"
#include "catalogue/overloaded.h"
#include "document/CodePage1251.h"

#include <utility>
#include <variant>
#include <vector>

TCatalogueModel::TCatalogueModel(catalogue::Table& table, QObject* parent)
    : QAbstractTableModel(parent), table_(table)
{}

int TCatalogueModel::rowCount(const QModelIndex& parent) const
{
    // The grid is flat, so a valid parent has no children. A table of 5 rows, header included,
    // gives 4 model rows.
    return parent.isValid() ? 0 : table_.RowCount() - 1;
}

int TCatalogueModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : catalogue::ColumnCount;
}

QVariant TCatalogueModel::data(const QModelIndex& index, int role) const
{
    // An index of another model, such as a proxy's, may count its rows differently and would read
    // the wrong cell here.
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
    // Vertical headers get no text, and the section is checked because it goes straight to the
    // table as a column.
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

namespace {

// Whether `positions` are one run of rows, each after the one before.
bool IsRun(const std::vector<int>& positions)
{
    // Comparing the ends with the count is enough for ascending positions without repeats: {4, 5,
    // 6} gives 2 and 2, {4, 6} gives 2 and 1.
    return !positions.empty() &&
           positions.back() - positions.front() == static_cast<int>(positions.size()) - 1;
}

} // namespace

TCatalogueModel::Bracket TCatalogueModel::BracketOf(const catalogue::TableEdit& edit) const
{
    using Kind = Bracket::Kind;
    const int count = table_.RowCount();
    return std::visit(
        catalogue::Overloaded{
            [count](const catalogue::AppendRows& rows) {
                const int added = static_cast<int>(rows.rows.size());
                // With 5 table rows the model has rows 0 to 3, so 2 added rows become model rows 4
                // to 5. Adding none would give a range that ends before it starts, hence the empty
                // bracket.
                return added == 0 ? Bracket{} : Bracket{Kind::Insert, count - 1, count + added - 2};
            },
            // Rows that do not fit are refused before anything changes; a reset then tells the
            // views nothing they could take wrongly.
            [count](const catalogue::InsertRows& rows) {
                const auto& at = rows.positions;
                if (at.empty() && rows.rows.empty()) {
                    return Bracket{};
                }
                // Only the front is held against count, since the later rows of a run land behind
                // rows the run itself adds. A front equal to count puts the run after the last
                // row.
                if (!IsRun(at) || at.size() != rows.rows.size() || at.front() < 1 ||
                    at.front() > count) {
                    return Bracket{Kind::Reset};
                }
                return Bracket{Kind::Insert, at.front() - 1, at.back() - 1};
            },
            [this, count](const catalogue::SetCellText& cell) {
                if (cell.row == 0) {
                    return Bracket{Kind::Header};
                }
                if (cell.row < 0 || cell.row >= count || cell.col < 0 ||
                    cell.col >= catalogue::ColumnCount) {
                    return Bracket{};
                }
                return Bracket{Kind::Cell, 0, 0, IndexOfCell(cell.col, cell.row)};
            },
            [count](const catalogue::DeleteRows& rows) {
                const auto& at = rows.positions;
                if (at.empty()) {
                    return Bracket{};
                }
                // Unlike an insertion, each position must name a row already there, so the back is
                // checked against count as well.
                if (!IsRun(at) || at.front() < 1 || at.back() >= count) {
                    return Bracket{Kind::Reset};
                }
                return Bracket{Kind::Remove, at.front() - 1, at.back() - 1};
            },
            [](const catalogue::ReorderRows& /*order*/) { return Bracket{Kind::Reorder}; },
            [](const catalogue::ReplaceRows& /*table*/) { return Bracket{Kind::Reset}; },
        },
        edit);
}

void TCatalogueModel::Open(const Bracket& bracket)
{
    using Kind = Bracket::Kind;
    switch (bracket.kind) {
    case Kind::Insert:
        beginInsertRows({}, bracket.first, bracket.last);
        break;
    case Kind::Remove:
        beginRemoveRows({}, bracket.first, bracket.last);
        break;
    case Kind::Cell:
        emit cellAboutToChange(bracket.cell);
        break;
    case Kind::Reset:
    case Kind::Reorder:
        // Set before beginResetModel, whose modelAboutToBeReset signal is where listeners may
        // already ask OrderOnlyReset().
        orderOnlyReset_ = bracket.kind == Kind::Reorder;
        beginResetModel();
        break;
    case Kind::None:
    case Kind::Header:
        break;
    }
}

void TCatalogueModel::Close(const Bracket& bracket, bool done)
{
    using Kind = Bracket::Kind;
    switch (bracket.kind) {
    case Kind::Insert:
        endInsertRows();
        break;
    case Kind::Remove:
        endRemoveRows();
        break;
    case Kind::Cell:
        // Sent after a failed edit too; the views then just read the unchanged text again.
        emit dataChanged(bracket.cell, bracket.cell, {Qt::DisplayRole});
        break;
    case Kind::Header:
        HeaderChanged();
        break;
    case Kind::Reset:
    case Kind::Reorder:
        endResetModel();
        // Cleared only after endResetModel, so that listeners to modelReset still see the flag.
        orderOnlyReset_ = false;
        break;
    case Kind::None:
        break;
    }
    // Qt has no way to take back announced rows; a refresh shows the table as it is.
    if (!done && (bracket.kind == Kind::Insert || bracket.kind == Kind::Remove)) {
        beginResetModel();
        endResetModel();
    }
}

catalogue::TableEdit TCatalogueModel::Apply(catalogue::TableEdit&& edit,
                                            std::optional<TTableCell> select, EditSource source)
{
    // Must come before the edit is moved from and the table changes, as the ranges are worked out
    // from the old row count.
    const Bracket bracket = BracketOf(edit);
    emit editAboutToBeApplied(edit);
    applying_ = true;
    Open(bracket);
    catalogue::TableEdit back;
    try {
        back = catalogue::Apply(std::move(edit), table_);
        if (select) {
            // Done before Close, so that views reacting to its signals already find the new
            // current cell.
            table_.SetCurrent(select->col, select->row);
        }
    } catch (...) {
        // Qt needs every begin call matched by its end call, so the bracket is closed before the
        // exception goes on.
        Close(bracket, false);
        applying_ = false;
        emit editApplied(source, false);
        throw;
    }
    Close(bracket, true);
    // Cleared only after Close, because views may move their current cell during its signals and
    // TakeCurrent must ignore that.
    applying_ = false;
    emit editApplied(source, true);
    return back;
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
    // Without the Changing() test, a view shifting its cell during an edit could overwrite the one
    // Apply was asked to select.
    if (index.isValid() && !Changing()) {
        table_.SetCurrent(index.column(), TableRow(index));
    }
}

void TCatalogueModel::HeaderChanged()
{
    emit headerDataChanged(Qt::Horizontal, 0, catalogue::ColumnCount - 1);
}
