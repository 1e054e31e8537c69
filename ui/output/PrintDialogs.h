#pragma once

// Printing the table through the platform's dialogs: the print preview, the print dialog and
// the progress of a long print.

#include <QString>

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
// under a progress dialog whose "Отмена" stops it. A PDF file is written only once the print
// is complete, as a data file is saved (TablePrinter::Print): a stopped print leaves any former
// file of that name as it was. Cancel in a dialog prints nothing. Throws std::runtime_error when
// the printer cannot be started, catalogue::Error when the PDF file cannot be written. Neither the
// table nor `fileName` (shown in the pages' heading) changes. A test answers the preview and the
// print dialog through DialogSeam.
void PrintTable(QWidget* window, const catalogue::Table& table, const QString& fileName);

} // namespace platform
