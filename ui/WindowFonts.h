#pragma once

#include <QFont>

namespace platform {

// The main window's font, which every control of both windows ends up with: "Comic Sans MS",
// bold, 13 pixels. Where that family is missing, or cannot draw Cyrillic, the system's
// sans-serif in bold stands in, so one font draws every text (a look-alike without Cyrillic
// would leave the Russian letters to another font, mixed in one cell).
QFont MainWindowFont();

// The search window's own font until the main window gives it its font: "MS Sans Serif",
// 11 pixels, or the system's sans-serif where it is missing.
QFont SearchWindowFont();

} // namespace platform
