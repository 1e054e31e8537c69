#pragma once

// The program's one crossing between Windows-1251, the code page of every text the catalogue
// holds, and Unicode: a table of the 256 bytes' characters, and both ways through it. The
// windows reach it through their own thin wrapper; the paste and CSV import use it directly.

#include <string>
#include <string_view>

namespace catalogue {

// The character of byte `b`. The lower half is ASCII; 0x98, which Windows-1251 leaves
// unassigned, keeps its own value U+0098 so that no byte is lost on the way to the screen and
// back. No two bytes share a character.
char16_t Cp1251ToUnicode(unsigned char b) noexcept;

// The Windows-1251 byte of character `c`: the byte Cp1251ToUnicode maps to it, or '?' for a
// character the code page cannot hold.
char UnicodeToCp1251(char32_t c) noexcept;

// Appends `bytes` to `utf8` as UTF-8, each byte as Cp1251ToUnicode reads it, through a table of
// the 256 bytes' UTF-8 forms. Throws std::bad_alloc; `utf8` is then as it was.
void AppendUtf8(std::string_view bytes, std::string& utf8);

// Whether `bytes` is well-formed UTF-8: no stray continuation byte, no overlong form, no
// surrogate, nothing above U+10FFFF, no sequence cut at the end.
bool IsValidUtf8(std::string_view bytes) noexcept;

// Appends the characters of UTF-8 `utf8` to `bytes` as Windows-1251, one byte each, '?' for a
// character the code page cannot hold. A byte that starts no well-formed sequence is one
// character the code page cannot hold, so also one '?'. Throws std::bad_alloc.
void AppendCp1251(std::string_view utf8, std::string& bytes);

} // namespace catalogue
