#pragma once

// The question Create asks for the name of the new data file.

#include <QString>

#include <optional>

class QWidget;

namespace platform {

// Asks over `owner` ("Создание файла", "Введите имя нового файла", "newfile.dat" offered)
// until a name is given that no file has; the empty name is accepted, no file has it. Nothing
// when the user chose "Cancel" or closed the prompt.
std::optional<QString> AskNewFileName(QWidget* owner);

} // namespace platform
