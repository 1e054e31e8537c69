/*
 * The import runs as the argument, so if it throws, the selection step is never reached.
 */
#include "ui/output/CsvImport.h"

#include "document/CatalogueDocument.h"
#include "ui/platform/GridSelection.h"

namespace platform {

void ImportCsv(TCatalogueDocument& document, TStepRunner& runner, QTableView& grid,
               const QString& file)
{
    SelectLastRows(grid, document.Import(runner, file));
}

} // namespace platform
