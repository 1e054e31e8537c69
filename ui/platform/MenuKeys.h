#pragma once

// The desktop's keys into a menu bar.

class QMenuBar;

namespace platform {

// Alt pressed and let go alone marks the bar's first menu, from where the arrows move and
// Down or Return opens; F10 opens the first menu at once. In both, the arrows and Return
// choose any entry, submenus included.
void EnterMenuBarByKeyboard(QMenuBar* bar);

} // namespace platform
