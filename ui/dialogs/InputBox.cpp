#include "ui/dialogs/InputBox.h"

#include "catalogue/record.h"
#include "document/CodePage1251.h"
#include "ui/dialogs/DialogSeam.h"

#include <QInputDialog>
#include <QLineEdit>

namespace platform {
namespace {

// The cursor after the last letter, so that the field need not scroll for it.
constexpr int CursorRoom = 2;

std::optional<QString> AskInDialog(QWidget* owner, const QString& caption, const QString& prompt,
                                   const QString& defaultText)
{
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
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.textValue();
}

} // namespace

std::string InputBox(QWidget* owner, const QString& caption, const QString& prompt,
                     std::string_view defaultText)
{
    // "Cancel" keeps the default, byte for byte.
    return InputBoxOrCancel(owner, caption, prompt, defaultText).value_or(std::string(defaultText));
}

std::optional<std::string> InputBoxOrCancel(QWidget* owner, const QString& caption,
                                            const QString& prompt, std::string_view defaultText)
{
    const QString shown = FromCp1251(defaultText);
    const auto show = [owner, &caption, &prompt, &shown] {
        return AskInDialog(owner, caption, prompt, shown);
    };
    const std::optional<QString> answer =
        AnswerOrShow(InstalledDialogAnswerers().inputBox, owner, show, caption, prompt, shown);
    if (!answer) {
        return std::nullopt;
    }
    return ToCp1251(*answer);
}

} // namespace platform
