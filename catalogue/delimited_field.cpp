#include "catalogue/delimited_field.h"

#include "catalogue/code_page_1251.h"

namespace catalogue {
namespace {

constexpr char Quote = '"';

// A plain loop: find_first_of looks each byte up in the set with a library call.
bool NeedsQuotes(std::string_view text, char separator)
{
    for (const char c : text) {
        if (c == separator || c == Quote || c == '\r' || c == '\n') {
            return true;
        }
    }
    return false;
}

} // namespace

void AppendDelimitedField(std::string_view cell, char separator, std::string& out)
{
    if (!NeedsQuotes(cell, separator)) {
        AppendUtf8(cell, out);
        return;
    }
    out.push_back(Quote);
    for (std::size_t quote; (quote = cell.find(Quote)) != std::string_view::npos;) {
        AppendUtf8(cell.substr(0, quote + 1), out);
        out.push_back(Quote);
        cell.remove_prefix(quote + 1);
    }
    AppendUtf8(cell, out);
    out.push_back(Quote);
}

} // namespace catalogue
