#pragma once

#include <QString>

class QApplication;

namespace platform {

// The program's name as the user reads it: the main window's title, the heading of the
// printed pages, the print job. Not Qt's application display name, which the window system
// would append to the title of every other window ("Поиск — Кловерин").
QString ProgramName();

// Before the application exists: a character encoding of UTF-8 whatever locale the caller
// has or lacks (none, C, a single-byte one), so that the window system receives the titles
// in the form it reads them. Only the character type changes; the caller's other locale
// settings stay as they were.
void PrepareLocale();

// What the program needs of the platform before its first window: Qt's own dialogs in
// Russian, the installed icon on its windows (the theme's, else the one built into the
// program), a write that meets the file size limit
// reported as "Disk full" instead of the signal that would end the program, and painting
// held to the one thread that the memory reserve of Open and Search counts on.
void PrepareApplication(QApplication& application);

} // namespace platform
