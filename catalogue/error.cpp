#include "catalogue/error.h"

namespace catalogue {

OutOfMemory::OutOfMemory() : Error(std::string(OutOfMemoryMessage)) {}

// The virtual base is built here, by the most derived class; the bases' own calls are skipped.
OutOfMemoryBeforeChange::OutOfMemoryBeforeChange()
    : Error(std::string(OutOfMemoryMessage)), OpenError(std::string(OutOfMemoryMessage))
{}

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
