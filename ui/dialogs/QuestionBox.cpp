/*
 * Asks a yes/no question, with or without a cancel button, and turns the clicked button into an
 * Answer. Both public functions give AnswerOrShow the same question-box answerer and a callback
 * that builds and runs the box through AskInBox.
 */
#include "ui/dialogs/QuestionBox.h"

#include "ui/dialogs/DialogSeam.h"
#include "ui/dialogs/ErrorBox.h"

#include <QMessageBox>
#include <QPushButton>

namespace platform {

namespace {

Answer AskInBox(QWidget* window, const QString& caption, const QString& text, bool withCancel)
{
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::NoButton, window);
    box.setObjectName(QStringLiteral("QuestionBox"));
    // Buttons of our own, so that they read the same whatever language the dialogs speak.
    QPushButton* yes = box.addButton(QStringLiteral("Да"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("Нет"), QMessageBox::NoRole);
    yes->setObjectName(QStringLiteral("Yes"));
    no->setObjectName(QStringLiteral("No"));
    box.setDefaultButton(yes);
    if (withCancel) {
        QPushButton* cancel = box.addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole);
        cancel->setObjectName(QStringLiteral("Cancel"));
        box.setEscapeButton(cancel);
    } else {
        // Escape and the window's close button count as a click on this button, so clickedButton()
        // reports it below.
        box.setEscapeButton(no);
    }
    box.exec();
    if (box.clickedButton() == yes) {
        return Answer::Yes;
    }
    // Without a cancel button, whatever is not "Да" is a No, even if no button was clicked; with
    // one, such a case falls through to Cancel.
    if (box.clickedButton() == no || !withCancel) {
        return Answer::No;
    }
    return Answer::Cancel;
}

} // namespace

Answer AskYesNoCancel(QWidget* window, const QString& text)
{
    const QString caption = ApplicationTitle();
    const auto show = [window, &caption, &text] { return AskInBox(window, caption, text, true); };
    return AnswerOrShow(InstalledDialogAnswerers().questionBox, window, show, caption, text);
}

Answer AskYesNo(QWidget* window, const QString& text)
{
    const QString caption = ApplicationTitle();
    const auto show = [window, &caption, &text] { return AskInBox(window, caption, text, false); };
    const Answer answer =
        AnswerOrShow(InstalledDialogAnswerers().questionBox, window, show, caption, text);
    // The answerer also serves AskYesNoCancel and can give Cancel, which is folded into No here.
    return answer == Answer::Yes ? Answer::Yes : Answer::No;
}

} // namespace platform
