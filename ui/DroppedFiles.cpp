/*
 * Routes a dropped path by its ending, ignoring case: CSV goes to the import, anything else to the
 * document's read.
 */
#include "ui/DroppedFiles.h"

#include "document/CatalogueDocument.h"
#include "ui/SaveQuestions.h"
#include "ui/output/CsvImport.h"

namespace {

bool NamedAs(const QString& path, QLatin1StringView extension)
{
    return path.endsWith(extension, Qt::CaseInsensitive);
}

} // namespace

bool IsDroppableFile(const QString& path)
{
    return NamedAs(path, QLatin1StringView(".dat")) || NamedAs(path, QLatin1StringView(".csv"));
}

void TakeDroppedFile(QWidget* window, TCatalogueDocument& document, TStepRunner& runner,
                     QTableView& grid, QFileDialog& saveDialog, const QString& path)
{
    if (NamedAs(path, QLatin1StringView(".csv"))) {
        platform::ImportCsv(document, runner, grid, path);
        return;
    }
    // Other endings would land here too, so callers check IsDroppableFile first. A false answer to
    // the question skips the read.
    if (SettleUnsavedChanges(window, document, saveDialog)) {
        document.Read(runner, path);
    }
}
