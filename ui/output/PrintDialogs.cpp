#include "ui/output/PrintDialogs.h"

#include "catalogue/table.h"
#include "ui/dialogs/DialogSeam.h"
#include "ui/output/TablePrinter.h"
#include "ui/platform/ApplicationSetup.h"
#include "ui/platform/KeyboardFocus.h"

#include <QCoreApplication>
#include <QDate>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressDialog>

#include <exception>

namespace platform {
namespace {

// Shows the preview or the print dialog modally; true when the user chose to print (from the
// preview: and printed).
bool Execute(QDialog& dialog)
{
    return AnswerOrShow(
        InstalledDialogAnswerers().printDialog, dialog.parentWidget(),
        [&dialog] { return dialog.exec() == QDialog::Accepted; }, dialog);
}

void PrintWithPreview(QWidget* window, QPrinter& printer, const catalogue::Table& table,
                      const QString& fileName)
{
    QPrintPreviewDialog preview(&printer, window);
    preview.setObjectName(QStringLiteral("PrintPreviewDialog"));
    // The preview draws inside its own event loop, which cannot carry an exception: a failure
    // is kept and thrown once the preview is closed.
    std::exception_ptr failure;
    // The user may change the page in the preview: the layout is measured for each drawing.
    QObject::connect(
        &preview, &QPrintPreviewDialog::paintRequested, &preview,
        [&table, &fileName, &failure](QPrinter* target) {
            try {
                TablePrinter(table, *target, fileName, QDate::currentDate()).Print(*target);
            } catch (...) {
                failure = std::current_exception();
            }
        });
    Execute(preview);
    if (failure) {
        std::rethrow_exception(failure);
    }
}

void PrintWithProgress(QWidget* window, QPrinter& printer, const catalogue::Table& table,
                       const QString& fileName)
{
    QPrintDialog dialog(&printer, window);
    dialog.setObjectName(QStringLiteral("PrintDialog"));
    if (!Execute(dialog)) {
        return;
    }
    const TablePrinter pages(table, printer, fileName, QDate::currentDate());
    QProgressDialog progress(QStringLiteral("Печать..."), QStringLiteral("Отмена"), 0,
                             pages.PageCount(), window);
    progress.setObjectName(QStringLiteral("PrintProgress"));
    progress.setWindowTitle(QStringLiteral("Печать"));
    // Nothing else may run while the table is being printed from; only "Отмена" answers.
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(0);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    // A stopped print writes nothing: a PDF file of that name stays as it was.
    pages.Print(printer, [&progress](int done, int count) {
        progress.setMaximum(count);
        progress.setLabelText(QStringLiteral("Страница %1 из %2").arg(done).arg(count));
        progress.setValue(done - 1);
        // Between pages the window repaints and "Отмена" is heard.
        QCoreApplication::processEvents();
        return !progress.wasCanceled();
    });
    progress.close();
    ReturnKeyboardTo(window);
}

} // namespace

void PrintTable(QWidget* window, const catalogue::Table& table, const QString& fileName)
{
    QPrinter printer(QPrinter::HighResolution);
    SetDefaultPage(printer);
    printer.setDocName(ProgramName());
    if (table.RowCount() - 1 <= PreviewRowLimit) {
        PrintWithPreview(window, printer, table, fileName);
    } else {
        PrintWithProgress(window, printer, table, fileName);
    }
}

} // namespace platform
