#include "catalogue/data_file.h"

#include <stdexcept>

#include "catalogue/table.h"

namespace catalogue {

void Load(const std::filesystem::path&, Table&)
{
    throw std::logic_error("catalogue::Load is not built yet");
}

void Save(const std::filesystem::path&, const Table&)
{
    throw std::logic_error("catalogue::Save is not built yet");
}

} // namespace catalogue
