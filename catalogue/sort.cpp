#include "catalogue/sort.h"

#include <stdexcept>

#include "catalogue/table.h"

namespace catalogue {

void Sort(Table&, int)
{
    throw std::logic_error("catalogue::Sort is not built yet");
}

} // namespace catalogue
