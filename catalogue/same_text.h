#pragma once

#include <string_view>

namespace catalogue {

// Whole-text equality of two Windows-1251 texts with case disregarded: Latin A-Z/a-z and
// every Cyrillic letter of the code page (А-Я/а-я, Ё/ё, and the Ukrainian, Belarusian,
// Serbian and Macedonian letters) match their other case. Every other byte, blanks included,
// must be equal. Equality only, never containment.
bool AnsiSameText(std::string_view a, std::string_view b);

// The lower-case form of one Windows-1251 byte (itself when it is no capital letter).
unsigned char AnsiLowerByte(unsigned char c);

} // namespace catalogue
