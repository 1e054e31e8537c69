#pragma once

// Printing the table through the platform's dialogs: the print preview, the print dialog and
// the progress of a long print.

#include <QString>

#include <functional>

class QDialog;
class QPrintDialog;
class QPrintPreviewDialog;
class QWidget;

namespace catalogue {
class Table;
}

namespace platform {

// Tables of up to this many data rows are shown in a print preview first; longer ones go to
// the print dialog at once, since the preview draws every page before it shows one.
inline constexpr int PreviewRowLimit = 3000;

// The print command over `window`: A4 portrait unless the user chooses otherwise. A table of
// up to PreviewRowLimit data rows opens the print preview, from which the user prints through
// the platform's print dialog; a longer table opens the print dialog, then prints page by page
// under a progress dialog whose "Отмена" stops it (a PDF file of a stopped print is removed).
// Cancel in a dialog prints nothing. Throws std::runtime_error when the printer cannot be
// started. Neither the table nor `fileName` (shown in the pages' heading) changes.
void PrintTable(QWidget* window, const catalogue::Table& table, const QString& fileName);

// Show the dialog modally; true when the user chose to print (from the preview: and printed).
bool Execute(QPrintDialog& dialog);
bool Execute(QPrintPreviewDialog& dialog);

// Answers every print dialog and preview in place of the dialog while set (tests); an empty
// function brings the dialogs back. It is handed the configured dialog, not shown, and
// returns what Execute returns; to print from a preview it prints through the preview's
// printer itself.
using PrintDialogAnswerer = std::function<bool(QDialog& dialog)>;
void SetPrintDialogAnswerer(PrintDialogAnswerer answerer);

} // namespace platform
