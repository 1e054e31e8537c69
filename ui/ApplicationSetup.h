#pragma once

class QApplication;

namespace platform {

// What the program needs of the platform before its first window: Qt's own dialogs in
// Russian, the installed icon on its windows, and a write that meets the file size limit
// reported as "Disk full" instead of the signal that would end the program.
void PrepareApplication(QApplication& application);

} // namespace platform
