/*
 * Passes the text to the shared one-button box, together with the information icon and the
 * installed information-box answerer.
 */
#include "ui/dialogs/InformationBox.h"

#include "ui/dialogs/DialogSeam.h"
#include "ui/dialogs/ErrorBox.h"

#include <QMessageBox>

namespace platform {

void ShowInformationBox(QWidget* window, const QString& text)
{
    ShowOkBox(window, QMessageBox::Information, QStringLiteral("InformationBox"), text,
              InstalledDialogAnswerers().informationBox);
}

} // namespace platform
