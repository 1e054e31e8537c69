/*
 * Builds the caption and text of the program's one-button boxes and shows them modally.
 * ShowErrorBox turns Windows-1251 bytes into finished text and hands it to ShowOkBox, which lets
 * an installed answerer take the place of the real box.
 */
#include "ui/dialogs/ErrorBox.h"

#include "document/CodePage1251.h"
#include "ui/dialogs/DialogSeam.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include <string>

namespace platform {
QString ApplicationTitle()
{
    return ApplicationTitleOf(QCoreApplication::applicationFilePath());
}

QString ApplicationTitleOf(const QString& programFile)
{
    QString name = QFileInfo(programFile).fileName();
    // Cuts at the first dot, so "a.b.exe" gives "a" and ".exe" gives an empty name.
    if (const qsizetype dot = name.indexOf(u'.'); dot >= 0) {
        name.truncate(dot);
    }
    if (name.isEmpty()) {
        return name;
    }
    return name.left(1) + name.mid(1).toLower();
}

QString ErrorBoxText(std::string_view message)
{
    std::string text(message);
    // Compared unsigned: Cyrillic letters are bytes from 0xC0 up, negative where char is signed,
    // and would miss their full stop. "!" (33) is below "." (46) and stays as it is.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') {
        text.push_back('.');
    }
    return FromCp1251(text);
}

void ShowErrorBox(QWidget* window, std::string_view message)
{
    ShowOkBox(window, QMessageBox::Critical, QStringLiteral("ErrorBox"), ErrorBoxText(message),
              InstalledDialogAnswerers().errorBox);
}

void ShowOkBox(QWidget* window, QMessageBox::Icon icon, const QString& objectName,
               const QString& text,
               const std::function<void(const QString& caption, const QString& text)>& answerer)
{
    const QString caption = ApplicationTitle();
    // The box is created inside the lambda, so none exists when an answerer replies.
    const auto show = [window, icon, &objectName, &caption, &text] {
        QMessageBox box(icon, caption, text, QMessageBox::NoButton, window);
        box.setObjectName(objectName);
        // A button of our own, so that it reads "OK" whatever language the dialogs speak.
        QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        box.setDefaultButton(ok);
        box.setEscapeButton(ok);
        box.exec();
    };
    AnswerOrShow(answerer, window, show, caption, text);
}

} // namespace platform
