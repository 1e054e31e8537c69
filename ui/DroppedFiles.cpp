// Files dropped on the main window: a data file opens, a CSV file goes to the import.

#include "ui/SaveQuestions.h"
#include "ui/Unit1.h"
#include "ui/output/CsvImport.h"

namespace {

bool NamedAs(const QString& path, QLatin1StringView extension)
{
    return path.endsWith(extension, Qt::CaseInsensitive);
}

} // namespace

bool TForm1::TakesDroppedFile(const QString& path) const
{
    // During a command (its dialogs, a long step) the window takes no input, drops included.
    return commandsRunning_ == 0 &&
           (NamedAs(path, QLatin1StringView(".dat")) || NamedAs(path, QLatin1StringView(".csv")));
}

void TForm1::FileDropped(const QString& path)
{
    if (NamedAs(path, QLatin1StringView(".csv"))) {
        ImportCsv(path);
        return;
    }
    Run([this, &path] {
        if (!SettleUnsavedChanges(this, document_, *SaveDialog1)) {
            return;
        }
        document_.Read(runner_, path);
        SetTitle();
    });
}

void TForm1::ImportCsv(const QString& path)
{
    Run([this, &path] { platform::ImportCsv(document_, runner_, *StringGrid1, path); });
}
