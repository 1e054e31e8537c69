/*
 * Takes Qt's own bindings for a command and only ever appends to them, so the platform's preferred
 * key stays first in the list.
 */
#include "ui/platform/StandardKeys.h"

namespace platform {

QList<QKeySequence> StandardKeys(QKeySequence::StandardKey command)
{
    QList<QKeySequence> keys = QKeySequence::keyBindings(command);
    if (keys.isEmpty()) {
        switch (command) {
        case QKeySequence::SaveAs:
            keys.append(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
            break;
        case QKeySequence::Quit:
            keys.append(QKeySequence(Qt::CTRL | Qt::Key_Q));
            break;
        // Any other command may return an empty list; Redo still gets its keys below.
        default:
            break;
        }
    }
    if (command == QKeySequence::Redo) {
        for (const QKeySequence& usual :
             {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)}) {
            // Avoids duplicates: a scheme with only Ctrl+Y gains just Ctrl+Shift+Z, after it.
            if (!keys.contains(usual)) {
                keys.append(usual);
            }
        }
    }
    return keys;
}

} // namespace platform
