/*
 * Converts between text and 32-bit integers. TryStrToInt skips leading spaces and picks the
 * hexadecimal or decimal parser by prefix; both store a result only after the whole text has
 * passed, which keeps the caller's value unchanged on failure. StrToInt turns that failure into an
 * Error.
 */
#include "catalogue/integer_text.h"

#include <charconv>

#include "catalogue/error.h"

namespace catalogue {

namespace {

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

bool ParseHex(std::string_view digits, std::int32_t& value)
{
    if (digits.empty()) {
        return false;
    }
    std::uint32_t v = 0;
    for (const char c : digits) {
        const int d = HexDigit(c);
        // A set top nibble would be shifted out by another digit: "$100000000" fails at its ninth
        // digit, while "$000000001" passes as 1.
        if (d < 0 || (v >> 28) != 0) {
            return false;
        }
        v = (v << 4) | static_cast<std::uint32_t>(d);
    }
    value = static_cast<std::int32_t>(v);
    return true;
}

bool ParseDecimal(std::string_view text, std::int32_t& value)
{
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Also catches a lone sign, such as "-".
    if (text.empty()) {
        return false;
    }
    // Accumulate the magnitude in 64 bits so that -2147483648 is in reach.
    const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
    std::int64_t v = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        v = v * 10 + (c - '0');
        // Checking after each digit keeps v below ten times the limit plus ten, so 64 bits cannot
        // overflow however long the text is.
        if (v > limit) {
            return false;
        }
    }
    value = static_cast<std::int32_t>(negative ? -v : v);
    return true;
}

} // namespace

bool TryStrToInt(std::string_view text, std::int32_t& value)
{
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') {
        ++i;
    }
    const std::string_view rest = text.substr(i);
    if (rest.empty()) {
        return false;
    }
    // A sign before a prefix is refused: "-$10" reaches ParseDecimal, which stops at '$'.
    if (rest.front() == '$' || rest.front() == 'x' || rest.front() == 'X') {
        return ParseHex(rest.substr(1), value);
    }
    if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
        return ParseHex(rest.substr(2), value);
    }
    return ParseDecimal(rest, value);
}

std::int32_t StrToInt(std::string_view text)
{
    std::int32_t value = 0;
    if (!TryStrToInt(text, value)) {
        throw Error(NotAnIntegerMessage(text));
    }
    return value;
}

std::string IntToStr(std::int32_t value)
{
    // The longest result, "-2147483648", takes 11 characters, so to_chars cannot run out of room.
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

} // namespace catalogue
