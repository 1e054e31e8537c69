/*
 * Carries the grid's selected range into the document's delete and copy, and the clipboard's text
 * into its paste. Grid rows count from 0 while the table keeps its header in row 0, so rows are
 * shifted on the way. Model, clipboard and menu signals drive the enabled state of the two
 * entries.
 */
#include "ui/ClipboardCommands.h"

#include "catalogue/clipboard_text.h"
#include "document/CatalogueDocument.h"
#include "ui/platform/GridSelection.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QTableView>

#include <memory>
#include <optional>

namespace {

bool HasDataRow(TCatalogueDocument& document)
{
    return document.Model().rowCount() > 0;
}

bool ClipboardHoldsText()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data != nullptr && data->hasText();
}

} // namespace

void DeleteSelectedRows(TCatalogueDocument& document, const QTableView& grid)
{
    const std::optional<platform::GridRange> range =
        platform::SelectedRange(grid, document.Model().CurrentIndex());
    if (!range) {
        return;
    }
    document.DeleteRows(TCatalogueModel::TableRow(grid.model()->index(range->firstRow, 0)),
                        TCatalogueModel::TableRow(grid.model()->index(range->lastRow, 0)));
}

void CopySelectedCells(TCatalogueDocument& document, const QTableView& grid)
{
    const std::optional<platform::GridRange> range =
        platform::SelectedRange(grid, document.Model().CurrentIndex());
    if (!range) {
        return;
    }
    // Grid rows 0 to 2 become table rows 1 to 3 here, while the columns are passed on unshifted.
    const catalogue::CopiedCells cells =
        catalogue::CopyCells(document.Table(), {range->firstCol, range->lastCol,
                                                range->firstRow + 1, range->lastRow + 1});
    // Made whole before the clipboard is touched: a copy that fails leaves it as it was.
    auto data = std::make_unique<QMimeData>();
    data->setText(QString::fromUtf8(cells.text.data(), static_cast<qsizetype>(cells.text.size())));
    if (!cells.html.empty()) {
        data->setHtml(
            QString::fromUtf8(cells.html.data(), static_cast<qsizetype>(cells.html.size())));
    }
    // The clipboard takes ownership of the object, so the unique_ptr has to let go of it.
    QGuiApplication::clipboard()->setMimeData(data.release());
}

void PasteFromClipboard(TCatalogueDocument& document, QTableView& grid)
{
    // Kept in a local because Paste gets only a pointer and a length into these bytes, which must
    // outlive the call.
    const QByteArray text = QGuiApplication::clipboard()->text().toUtf8();
    const int added = document.Paste({text.constData(), static_cast<std::size_t>(text.size())});
    platform::SelectLastRows(grid, added);
}

void KeepClipboardEntriesCurrent(QAction* copy, QAction* paste, TCatalogueDocument& document,
                                 QMenu* menu)
{
    // The document is captured by reference and must outlive these connections. With the action as
    // their context object, they end when the action is destroyed.
    const auto showCopy = [copy, &document] { copy->setEnabled(HasDataRow(document)); };
    const TCatalogueModel* model = &document.Model();
    QObject::connect(model, &QAbstractItemModel::modelReset, copy, showCopy);
    QObject::connect(model, &QAbstractItemModel::rowsInserted, copy, showCopy);
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, copy, showCopy);
    // The signals report later changes only, so a direct call sets the starting state.
    showCopy();
    const auto showPaste = [paste] { paste->setEnabled(ClipboardHoldsText()); };
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, paste, showPaste);
    showPaste();
    QObject::connect(menu, &QMenu::aboutToShow, copy, showCopy);
    QObject::connect(menu, &QMenu::aboutToShow, paste, showPaste);
}
