/*
 * Sets the shortcuts of menu actions and rewrites the caption and state of entries that name a
 * step.
 */
#include "ui/platform/DesignedMenus.h"

#include "ui/platform/StandardKeys.h"

namespace platform {

QAction* WithKeys(QAction* action, QKeySequence::StandardKey keys)
{
    action->setShortcuts(StandardKeys(keys));
    action->setShortcutContext(Qt::WindowShortcut);
    return action;
}

void NameStep(QAction* entry, const QString& command, const QString& step, bool enabled)
{
    // An empty step must not leave a trailing space.
    entry->setText(step.isEmpty() ? command : command + u' ' + step);
    entry->setEnabled(enabled);
}

} // namespace platform
