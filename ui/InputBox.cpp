#include "ui/InputBox.h"

#include "ui/CodePage1251.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>

#include <utility>

namespace platform {
namespace {

InputBoxAnswerer& Answerer()
{
    static InputBoxAnswerer answerer;
    return answerer;
}

QString AskInDialog(const QString& caption, const QString& prompt, const QString& defaultText)
{
    QInputDialog dialog(QApplication::activeWindow());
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
        // Room for a whole stored text (30 characters) and more, whatever the prompt's length.
        edit->setMinimumWidth(edit->fontMetrics().averageCharWidth() * 40);
        edit->selectAll();
    }
    if (dialog.exec() == QDialog::Accepted) {
        return dialog.textValue();
    }
    return defaultText;
}

} // namespace

std::string InputBox(const QString& caption, const QString& prompt, std::string_view defaultText)
{
    const QString shown = FromCp1251(defaultText);
    const QString answer =
        Answerer() ? Answerer()(caption, prompt, shown) : AskInDialog(caption, prompt, shown);
    return ToCp1251(answer);
}

void SetInputBoxAnswerer(InputBoxAnswerer answerer)
{
    Answerer() = std::move(answerer);
}

} // namespace platform
