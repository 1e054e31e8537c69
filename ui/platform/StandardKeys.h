#pragma once

// The keys a desktop user expects for a command.

#include <QKeySequence>
#include <QList>

namespace platform {

// The desktop's own keys for the command; where its key scheme has none ("Save as" and
// "Quit" on some desktops), the keys most desktops use: Ctrl+Shift+S and Ctrl+Q.
QList<QKeySequence> StandardKeys(QKeySequence::StandardKey command);

} // namespace platform
