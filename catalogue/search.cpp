#include "catalogue/search.h"

#include <stdexcept>

namespace catalogue {

void Search(const std::filesystem::path&, const Criteria&, Table&)
{
    throw std::logic_error("catalogue::Search is not built yet");
}

} // namespace catalogue
