#pragma once

// The one crossing between the catalogue's Windows-1251 bytes and Qt's Unicode. Every text
// that goes from the catalogue to the screen, or from a typed answer to the catalogue,
// passes through the 256-entry table behind these two functions.

#include <QString>
#include <QStringView>

#include <string>
#include <string_view>

namespace platform {

// Each byte becomes its own code point, 0x98 (which Windows-1251 leaves unassigned) as
// U+0098, so whatever a data file holds shows and comes back unchanged.
QString FromCp1251(std::string_view bytes);

// Each character becomes its Windows-1251 byte; one that the code page cannot hold becomes '?'.
std::string ToCp1251(QStringView text);

// Appends the bytes to `utf8` as UTF-8, each byte as FromCp1251 reads it, through a table of
// the 256 bytes' UTF-8 forms: no QString on the way, for texts of a whole table at once.
void AppendUtf8(std::string_view bytes, std::string& utf8);

} // namespace platform
