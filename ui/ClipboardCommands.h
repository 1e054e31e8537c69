#pragma once

// The commands on the cells the user selected in the grid: Delete row of every row the range
// touches, Copy and Paste through the desktop's clipboard, and when their menu entries may be
// chosen.

#include "ui/platform/DesignedMenus.h"

#include <QKeySequence>
#include <QMenu>
#include <QString>

class QAction;
class QTableView;
class TCatalogueDocument;

// Delete row: every data row the grid's selected range touches (platform::SelectedRange: the
// current row when the current cell lies outside it), as one step of `document`; nothing with no
// data row. Throws what the document throws.
void DeleteSelectedRows(TCatalogueDocument& document, const QTableView& grid);

// Copy: the cells of the grid's selected range of the document's table
// (catalogue::CopyCells) onto the clipboard, as tab-separated text and, up to
// catalogue::MostHtmlRows rows, as an HTML table too. Nothing with no data row. Throws
// catalogue::OpenError "Out of memory" when the memory check refuses the copy, std::bad_alloc; the
// clipboard is then as it was. The table is not changed.
void CopySelectedCells(TCatalogueDocument& document, const QTableView& grid);

// Paste: the clipboard's text as new rows after the last one (TCatalogueDocument::Paste), one
// step; the rows added are selected, the first current and scrolled into view. Throws what the
// document throws, nothing then added.
void PasteFromClipboard(TCatalogueDocument& document, QTableView& grid);

// From now on `copy` may be chosen only while the table has a data row, `paste` only while the
// clipboard holds text; they are also brought up to date each time `menu` opens, whatever
// enabled them meanwhile.
void KeepClipboardEntriesCurrent(QAction* copy, QAction* paste, TCatalogueDocument& document,
                                 QMenu* menu);

// The entries "Копировать" (`N22`) and "Вставить" (`N23`) after a separator at the end of the
// Edit menu `edit`, with the desktop's keys, and at the end of the grid's `popup`; they run
// `copy` and `paste` of `window` and are kept current as above.
template <class Window>
void AddClipboardEntries(QMenu* edit, QMenu* popup, TCatalogueDocument& document, Window* window,
                         void (Window::*copy)(), void (Window::*paste)())
{
    edit->addSeparator();
    QAction* N22 = platform::WithKeys(
        platform::AddEntry(edit, "N22", QStringLiteral("Копировать"), window, copy),
        QKeySequence::Copy);
    QAction* N23 = platform::WithKeys(
        platform::AddEntry(edit, "N23", QStringLiteral("Вставить"), window, paste),
        QKeySequence::Paste);
    popup->addActions({N22, N23});
    KeepClipboardEntriesCurrent(N22, N23, document, edit);
}
