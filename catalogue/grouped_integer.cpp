/*
 * Tries the plain integer rule first; text it refuses is stripped of its group separators and put
 * to the same rule again, which thus also decides the range.
 */
#include "catalogue/grouped_integer.h"

#include <string>

#include "catalogue/error.h"
#include "catalogue/integer_text.h"

namespace catalogue {
namespace {

constexpr char NoBreakSpace = '\xA0';

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The digits of a grouped number with the separators left out, or false when `text` is none.
bool Ungroup(std::string_view text, std::string& plain)
{
    std::size_t i = text.find_first_not_of(' ');
    if (i == std::string_view::npos) {
        return false;
    }
    if (text[i] == '+' || text[i] == '-') {
        plain.push_back(text[i++]);
    }
    std::size_t lead = 0;
    // Reads up to four digits so that a leading run that is too long shows: "1234 567" stops with
    // lead at 4 and is refused.
    while (i < text.size() && IsDigit(text[i]) && lead < 4) {
        plain.push_back(text[i++]);
        ++lead;
    }
    if (lead == 0 || lead > 3) {
        return false;
    }
    std::size_t groups = 0;
    while (i < text.size()) {
        // The length test keeps text[i + d] in bounds and refuses a trailing separator; in "12
        // 990", i is 2 and exactly 4 characters remain.
        if ((text[i] != ' ' && text[i] != NoBreakSpace) || text.size() - i < 4) {
            return false;
        }
        for (std::size_t d = 1; d <= 3; ++d) {
            if (!IsDigit(text[i + d])) {
                return false;
            }
            plain.push_back(text[i + d]);
        }
        i += 4;
        ++groups;
    }
    return groups > 0;
}

} // namespace

std::int32_t GroupedStrToInt(std::string_view text)
{
    std::int32_t value = 0;
    if (TryStrToInt(text, value)) {
        return value;
    }
    std::string plain;
    // "3 000 000 000" ungroups well but fails here on range.
    if (!Ungroup(text, plain) || !TryStrToInt(plain, value)) {
        throw Error(NotAnIntegerMessage(text));
    }
    return value;
}

} // namespace catalogue
