#pragma once

// The keys a desktop user expects for a command.

#include <QKeySequence>
#include <QList>

namespace platform {

// The desktop's own keys for the command; where its key scheme has none ("Save as" and
// "Quit" on some desktops), the keys most desktops use: Ctrl+Shift+S and Ctrl+Q. "Redo" has
// both Ctrl+Shift+Z and Ctrl+Y whatever the scheme, since users of either expect theirs.
QList<QKeySequence> StandardKeys(QKeySequence::StandardKey command);

} // namespace platform
