#pragma once

// Files dropped on a window from the desktop's file manager.

#include <QString>

#include <functional>

class QWidget;

namespace platform {

// From now on `window` takes a drop of one local file that `takes` accepts (given the file's
// path), and hands the path to `dropped` once the drop is over. Nothing else is taken: several
// files, no file (a text, a link to a page), or any drop while the window takes no input (it is
// disabled, or a modal window is up). The drag is refused from its start, so the pointer shows
// that nothing would happen.
void AcceptFileDrops(QWidget* window, std::function<bool(const QString& path)> takes,
                     std::function<void(const QString& path)> dropped);

} // namespace platform
