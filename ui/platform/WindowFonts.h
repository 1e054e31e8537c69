#pragma once

#include <QFont>

namespace platform {

// The main window's font, which every control of both windows ends up with: "Comic Sans MS",
// bold, 13 pixels. Where that family is missing, or cannot draw Cyrillic, "DejaVu Sans
// Condensed" bold stands in, narrow enough for the designed columns and buttons, and where
// that is missing too the system's sans-serif in bold; so one font draws every text (a
// look-alike without Cyrillic would leave the Russian letters to another font, mixed in one
// cell).
QFont MainWindowFont();

// The search window's own font until the main window gives it its font: "MS Sans Serif",
// 11 pixels, or the system's sans-serif where it is missing.
QFont SearchWindowFont();

} // namespace platform
