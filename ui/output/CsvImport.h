#pragma once

// A CSV file a spreadsheet (or the CSV export) wrote, read into the table the grid shows.

#include <QString>

class QTableView;
class TCatalogueDocument;
class TStepRunner;

namespace platform {

// Imports `file` (TCatalogueDocument::Import, the runner's long step): its rows after the last
// row as one step, then selected in `grid`, the first current and scrolled into view. Throws
// what the import throws; the table is then as it was.
void ImportCsv(TCatalogueDocument& document, TStepRunner& runner, QTableView& grid,
               const QString& file);

} // namespace platform
