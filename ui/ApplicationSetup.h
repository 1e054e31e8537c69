#pragma once

class QApplication;

namespace platform {

// What the program needs of the platform before its first window: Qt's own dialogs in
// Russian, the installed icon on its windows, a write that meets the file size limit
// reported as "Disk full" instead of the signal that would end the program, and painting
// held to the one thread that the memory reserve of Open and Search counts on.
void PrepareApplication(QApplication& application);

} // namespace platform
