#include "ui/dialogs/FileDialogs.h"

#include "ui/dialogs/DialogSeam.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QCompleter>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QTreeView>

#include <algorithm>

namespace platform {
namespace {

constexpr int DialogWidth = 760;
constexpr int DialogHeight = 480;
// Room beside a place's icon and text: margins, the frame and a scroll bar's edge.
constexpr int SidebarPadding = 32;

QFileDialog* CreateDataFileDialog(QWidget* owner, const QString& objectName)
{
    auto* dialog = new QFileDialog(owner);
    dialog->setObjectName(objectName);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setNameFilter(QStringLiteral("Файлы данных (*.dat)"));
    dialog->setFileMode(QFileDialog::AnyFile);
    // The list in detail, wide enough that name, size, type and date read whole.
    dialog->setViewMode(QFileDialog::Detail);
    dialog->resize(DialogWidth, DialogHeight);
    if (auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* columns = list->header();
        columns->setStretchLastSection(false);
        columns->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < columns->count(); ++column) {
            columns->setSectionResizeMode(column, QHeaderView::ResizeToContents);
        }
    }
    // The places on the left read whole ("Компьютер" and the folders), however narrow the
    // splitter was left.
    if (auto* places = dialog->findChild<QAbstractItemView*>(QStringLiteral("sidebar"))) {
        int widest = 0;
        const QFontMetrics metrics = places->fontMetrics();
        for (int row = 0; places->model() != nullptr && row < places->model()->rowCount(); ++row) {
            const QString text = places->model()->index(row, 0).data().toString();
            widest = std::max(widest, metrics.horizontalAdvance(text));
        }
        places->setMinimumWidth(widest + places->iconSize().width() + SidebarPadding);
    }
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
    // An existing file chosen is replaced only after the dialog's own question ("… уже
    // существует. Заменить его?", in the program's language).
    dialog->setAcceptMode(QFileDialog::AcceptSave);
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

QFileDialog* CreateCsvOpenDialog(QWidget* owner, const QString& objectName)
{
    QFileDialog* dialog = CreateDataFileDialog(owner, objectName);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setWindowTitle(QStringLiteral("Импорт из CSV"));
    dialog->setNameFilter(QStringLiteral("Файлы CSV (*.csv)"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    return dialog;
}

std::optional<QString> Execute(QFileDialog& dialog)
{
    const auto show = [&dialog]() -> std::optional<QString> {
        // Each time ready for a new name: the former one would be typed onto.
        auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (name != nullptr) {
            name->clear();
            name->setFocus();
        }
        const int result = dialog.exec();
        // The name's completion list is a window of its own, which the dialog's closing leaves
        // on screen, taking the next keys and clicks.
        for (QCompleter* completer : dialog.findChildren<QCompleter*>()) {
            completer->popup()->hide();
        }
        if (result != QDialog::Accepted) {
            return std::nullopt;
        }
        const QStringList files = dialog.selectedFiles();
        if (files.isEmpty()) {
            return std::nullopt;
        }
        return files.first();
    };
    return AnswerOrShow(InstalledDialogAnswerers().fileDialog, dialog.parentWidget(), show, dialog);
}

} // namespace platform
