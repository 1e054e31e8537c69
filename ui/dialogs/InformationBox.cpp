#include "ui/dialogs/InformationBox.h"

#include "ui/dialogs/DialogSeam.h"
#include "ui/dialogs/ErrorBox.h"

#include <QMessageBox>
#include <QPushButton>

namespace platform {

void ShowInformationBox(QWidget* window, const QString& text)
{
    const QString caption = ApplicationTitle();
    const auto show = [window, &caption, &text] {
        QMessageBox box(QMessageBox::Information, caption, text, QMessageBox::NoButton, window);
        box.setObjectName(QStringLiteral("InformationBox"));
        // A button of our own, so that it reads "OK" whatever language the dialogs speak.
        QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        box.setDefaultButton(ok);
        box.setEscapeButton(ok);
        box.exec();
    };
    AnswerOrShow(InstalledDialogAnswerers().informationBox, window, show, caption, text);
}

} // namespace platform
