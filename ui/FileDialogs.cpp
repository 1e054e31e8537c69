/*
 * Builds the dialogs for data and CSV files and runs them, giving the chosen path or nothing. The
 * three kinds share one base setup, the CSV dialog refining the save dialog. Execute turns to the
 * installed answerer first and runs the dialog itself only when there is none.
 */
#include "ui/FileDialogs.h"

#include <QFileDialog>

#include <utility>

namespace platform {
namespace {

FileDialogAnswerer& Answerer()
{
    // One instance for Execute and SetFileDialogAnswerer, empty until an answerer is set.
    static FileDialogAnswerer answerer;
    return answerer;
}

QFileDialog* CreateDataFileDialog(QWidget* owner, const QString& objectName)
{
    auto* dialog = new QFileDialog(owner);
    dialog->setObjectName(objectName);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setNameFilter(QStringLiteral("Файлы данных (*.dat)"));
    // Accepts a name that does not exist yet, when opening too.
    dialog->setFileMode(QFileDialog::AnyFile);
    return dialog;
}

} // namespace

QFileDialog* CreateOpenDialog(QWidget* owner, const QString& objectName)
{
    QFileDialog* dialog = CreateDataFileDialog(owner, objectName);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setDefaultSuffix(QStringLiteral("dat"));
    return dialog;
}

QFileDialog* CreateSaveDialog(QWidget* owner, const QString& objectName)
{
    QFileDialog* dialog = CreateDataFileDialog(owner, objectName);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    // An existing file's name comes back without a question, for CSV too.
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    return dialog;
}

QFileDialog* CreateCsvSaveDialog(QWidget* owner, const QString& objectName)
{
    QFileDialog* dialog = CreateSaveDialog(owner, objectName);
    dialog->setWindowTitle(QStringLiteral("Экспорт в CSV"));
    dialog->setNameFilter(QStringLiteral("Файлы CSV (*.csv)"));
    dialog->setDefaultSuffix(QStringLiteral("csv"));
    return dialog;
}

std::optional<QString> Execute(QFileDialog& dialog)
{
    if (Answerer()) {
        return Answerer()(dialog);
    }
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) {
        return std::nullopt;
    }
    return files.first();
}

void SetFileDialogAnswerer(FileDialogAnswerer answerer)
{
    // An empty answerer brings the real dialogs back, as Execute tests it on each call.
    Answerer() = std::move(answerer);
}

} // namespace platform
