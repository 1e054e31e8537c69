#pragma once

// Files dropped on the main window: a data file opens, a CSV file is imported.

#include <QString>

class QFileDialog;
class QTableView;
class QWidget;
class TCatalogueDocument;
class TStepRunner;

// Whether a file dropped on the window is one it takes: a name ending ".dat" or ".csv", in any
// case.
bool IsDroppableFile(const QString& path);

// Does what a drop of `path` asks: a ".dat" file is read as "Открыть" reads one, after the
// question before unsaved changes over `window` (saving through `saveDialog`); a ".csv" file
// is imported as "Импорт из CSV..." imports one, its rows then selected in `grid`. Throws what
// the read or the import throws.
void TakeDroppedFile(QWidget* window, TCatalogueDocument& document, TStepRunner& runner,
                     QTableView& grid, QFileDialog& saveDialog, const QString& path);
