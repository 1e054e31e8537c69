#pragma once

// The open and save dialogs for data files, and the dialogs of a CSV export and import.

#include <QString>

#include <optional>

class QFileDialog;
class QWidget;

namespace platform {

// The dialog that picks a data file to open: "Файлы данных (*.dat)", the suffix ".dat" added
// to a name typed without one, and a name with no file behind it accepted. Qt's own dialog,
// so that it behaves alike on every desktop (and answers when there is none).
QFileDialog* CreateOpenDialog(QWidget* owner, const QString& objectName);

// The dialog that picks the file to save to: the same filter, no suffix added, and an
// existing file chosen only once the user has agreed to replace it.
QFileDialog* CreateSaveDialog(QWidget* owner, const QString& objectName);

// The dialog that picks the CSV file to export to, titled "Экспорт в CSV": "Файлы CSV (*.csv)",
// the suffix ".csv" added to a name typed without one, and an existing file chosen only once
// the user has agreed to replace it.
QFileDialog* CreateCsvSaveDialog(QWidget* owner, const QString& objectName);

// The dialog that picks the CSV file to import, titled "Импорт из CSV": "Файлы CSV (*.csv)",
// and only a file that exists chosen.
QFileDialog* CreateCsvOpenDialog(QWidget* owner, const QString& objectName);

// Shows the dialog modally with an empty name field; the chosen name as a full path, nothing
// when cancelled. Nothing of the dialog stays on screen after, and the keyboard is back
// with the window that owns it. A test answers it through DialogSeam.
std::optional<QString> Execute(QFileDialog& dialog);

} // namespace platform
