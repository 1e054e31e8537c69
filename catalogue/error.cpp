/*
 * Joins quoted input and fixed wording into one error text.
 */
#include "catalogue/error.h"

namespace catalogue {

std::string NotAnIntegerMessage(std::string_view text)
{
    std::string message;
    // The fixed parts take 31 characters, so 32 spares the appends any reallocation.
    message.reserve(text.size() + 32);
    message += '\'';
    message += text;
    message += "' is not a valid integer value";
    return message;
}

} // namespace catalogue
