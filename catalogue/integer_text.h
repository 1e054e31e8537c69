#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace catalogue {

// The integer text rule. Leading spaces (' ' only) are skipped; then either an optional '+'
// or '-' and one or more decimal digits with a value in -2147483648..2147483647, or, with no
// sign, '$', 'x', 'X', "0x" or "0X" and one or more hex digits of either case whose value
// fits in 32 bits, taken as a signed 32-bit pattern ("$FFFFFFFF" is -1). Nothing may follow,
// not even a blank. Anything else, the empty text included, throws Error with
// NotAnIntegerMessage(text).
std::int32_t StrToInt(std::string_view text);

// As StrToInt, but reports failure by returning false instead of throwing; `value` is then
// unchanged.
bool TryStrToInt(std::string_view text, std::int32_t& value);

// Decimal text: '-' for a negative value, then the digits without leading zeros.
std::string IntToStr(std::int32_t value);

} // namespace catalogue
