#pragma once

#include <cstdint>
#include <string_view>

namespace catalogue {

// A number as a spreadsheet writes it: the integer text rule (StrToInt), or a decimal number
// whose digits are grouped by threes with a space or a no-break space (Windows-1251 byte 0xA0)
// between the groups ("12 990", "-1 000 000"): leading spaces as the rule allows them, an
// optional sign, one to three digits, then groups of a separator and three digits. Anything
// else, a fraction ("12,5", "12.5") among it, throws Error with NotAnIntegerMessage(text), as
// does a grouped number beyond the 32-bit range.
std::int32_t GroupedStrToInt(std::string_view text);

} // namespace catalogue
