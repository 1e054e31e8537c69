/*
 * Repeats one prompt until the typed name, turned from Windows-1251 bytes into a QString, is one
 * that FileExists finds no file for; cancelling leaves the loop at once with an empty optional.
 */
#include "ui/dialogs/NewFilePrompt.h"

#include "document/CodePage1251.h"
#include "document/FileSystem.h"
#include "ui/dialogs/InputBox.h"

#include <string>

namespace platform {

std::optional<QString> AskNewFileName(QWidget* owner)
{
    QString name;
    do {
        const std::optional<std::string> typed =
            InputBoxOrCancel(owner, QStringLiteral("Создание файла"),
                             QStringLiteral("Введите имя нового файла"), "newfile.dat");
        if (!typed) {
            return std::nullopt;
        }
        name = FromCp1251(*typed);
    } while (FileExists(name));
    return name;
}

} // namespace platform
