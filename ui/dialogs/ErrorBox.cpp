#include "ui/dialogs/ErrorBox.h"

#include "ui/dialogs/DialogSeam.h"
#include "ui/platform/CodePage1251.h"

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
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') {
        text.push_back('.');
    }
    return FromCp1251(text);
}

void ShowErrorBox(QWidget* window, std::string_view message)
{
    const QString caption = ApplicationTitle();
    const QString text = ErrorBoxText(message);
    const auto show = [window, &caption, &text] {
        QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::NoButton, window);
        box.setObjectName(QStringLiteral("ErrorBox"));
        // A button of our own, so that it reads "OK" whatever language the dialogs speak.
        QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        box.setDefaultButton(ok);
        box.setEscapeButton(ok);
        box.exec();
    };
    AnswerOrShow(InstalledDialogAnswerers().errorBox, window, show, caption, text);
}

} // namespace platform
