#include "ui/dialogs/QuestionBox.h"

#include "ui/dialogs/DialogSeam.h"
#include "ui/dialogs/ErrorBox.h"
#include "ui/platform/KeyboardFocus.h"

#include <QMessageBox>
#include <QPushButton>

namespace platform {

Answer AskYesNoCancel(QWidget* window, const QString& text)
{
    const QString caption = ApplicationTitle();
    if (const auto& answerer = InstalledDialogAnswerers().questionBox) {
        return answerer(caption, text);
    }
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::NoButton, window);
    box.setObjectName(QStringLiteral("QuestionBox"));
    // Buttons of our own, so that they read the same whatever language the dialogs speak.
    QPushButton* yes = box.addButton(QStringLiteral("Да"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("Нет"), QMessageBox::NoRole);
    QPushButton* cancel = box.addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole);
    yes->setObjectName(QStringLiteral("Yes"));
    no->setObjectName(QStringLiteral("No"));
    cancel->setObjectName(QStringLiteral("Cancel"));
    box.setDefaultButton(yes);
    box.setEscapeButton(cancel);
    box.exec();
    ReturnKeyboardTo(window);
    if (box.clickedButton() == yes) {
        return Answer::Yes;
    }
    if (box.clickedButton() == no) {
        return Answer::No;
    }
    return Answer::Cancel;
}

} // namespace platform
