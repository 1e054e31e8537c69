#pragma once

// The windows' side of the catalogue's one code page conversion (catalogue/code_page_1251.h):
// every text that goes from the catalogue to the screen, or from a typed answer to the
// catalogue, passes through the core's 256-entry table behind these functions.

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

// Appends the bytes to `utf8` as UTF-8, each byte as FromCp1251 reads it: no QString on the
// way, for texts of a whole table at once (catalogue::AppendUtf8).
void AppendUtf8(std::string_view bytes, std::string& utf8);

} // namespace platform
