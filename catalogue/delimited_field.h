#pragma once

// One field of a delimited line as spreadsheets write it: the CSV export and the clipboard's
// copy write their cells through it.

#include <string>
#include <string_view>

namespace catalogue {

// Appends `cell` (Windows-1251) to `out` as UTF-8, as one field of a line whose fields are
// separated by `separator`: in double quotes, inner quotes doubled, when it holds the
// separator, a double quote, CR or LF; as it stands otherwise. Throws std::bad_alloc only.
void AppendDelimitedField(std::string_view cell, char separator, std::string& out);

} // namespace catalogue
