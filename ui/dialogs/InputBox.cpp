#include "ui/dialogs/InputBox.h"

#include "catalogue/record.h"
#include "ui/dialogs/DialogSeam.h"
#include "ui/platform/CodePage1251.h"
#include "ui/platform/KeyboardFocus.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMainWindow>

namespace platform {
namespace {

// The cursor after the last letter, so that the field need not scroll for it.
constexpr int CursorRoom = 2;

// The window the question comes from: the active one, or, while the keyboard is on its way
// between windows (a prompt just closed, and no window manager), the program's main window.
QWidget* Asker()
{
    if (QWidget* active = QApplication::activeWindow()) {
        return active;
    }
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMainWindow*>(window) != nullptr && window->isVisible()) {
            return window;
        }
    }
    return nullptr;
}

std::optional<QString> AskInDialog(const QString& caption, const QString& prompt,
                                   const QString& defaultText)
{
    QWidget* const owner = Asker();
    QInputDialog dialog(owner);
    dialog.setObjectName(QStringLiteral("InputBox"));
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setInputMode(QInputDialog::TextInput);
    // The button texts stay as they are in every language the dialogs are translated to.
    dialog.setOkButtonText(QStringLiteral("OK"));
    dialog.setCancelButtonText(QStringLiteral("Cancel"));
    dialog.setTextValue(defaultText);
    if (auto* edit = dialog.findChild<QLineEdit*>()) {
        edit->setMaxLength(InputBoxMaxLength);
        // Room for a whole stored text of the widest letters: the field's width for 17 'x'
        // (its usual size) less those letters, plus the text and the cursor.
        const QFontMetrics metrics = edit->fontMetrics();
        const int frame = edit->sizeHint().width() - metrics.horizontalAdvance(u'x') * 17;
        const QString widest(static_cast<qsizetype>(catalogue::FieldTextCapacity), u'Ж');
        edit->setMinimumWidth(frame + metrics.horizontalAdvance(widest) + CursorRoom);
        edit->selectAll();
    }
    const bool accepted = dialog.exec() == QDialog::Accepted;
    ReturnKeyboardTo(owner);
    if (!accepted) {
        return std::nullopt;
    }
    return dialog.textValue();
}

} // namespace

std::string InputBox(const QString& caption, const QString& prompt, std::string_view defaultText)
{
    // "Cancel" keeps the default, byte for byte.
    return InputBoxOrCancel(caption, prompt, defaultText).value_or(std::string(defaultText));
}

std::optional<std::string> InputBoxOrCancel(const QString& caption, const QString& prompt,
                                            std::string_view defaultText)
{
    const QString shown = FromCp1251(defaultText);
    const auto& answerer = InstalledDialogAnswerers().inputBox;
    const std::optional<QString> answer =
        answerer ? answerer(caption, prompt, shown) : AskInDialog(caption, prompt, shown);
    if (!answer) {
        return std::nullopt;
    }
    return ToCp1251(*answer);
}

} // namespace platform
