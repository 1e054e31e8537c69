#include "catalogue/recovery/copy_folder.h"

#include <utility>

#include "catalogue/file/own_file.h"
#include "catalogue/recovery/copy_io.h"

namespace catalogue::recovery {

SharedCopyFolder::SharedCopyFolder(std::filesystem::path folder)
    : Error("The folder " + folder.string() + " is open to other users"), folder_(std::move(folder))
{}

bool IsPrivateCopyFolder(const std::filesystem::path& folder)
{
    using catalogue::detail::CheckOwnFolder;
    using catalogue::detail::OwnFolder;
    // The program's folder first: while another may write in it, the copy folder's name in it
    // could be swapped after it was checked.
    const std::filesystem::path above =
        folder.has_parent_path() ? folder.parent_path() : std::filesystem::path(".");
    return CheckOwnFolder(above) == OwnFolder::Ours && CheckOwnFolder(folder) == OwnFolder::Ours;
}

void MakePrivateCopyFolder(const std::filesystem::path& folder)
{
    detail::MakePrivateFolder(folder);
    if (!IsPrivateCopyFolder(folder)) {
        throw SharedCopyFolder(folder);
    }
}

} // namespace catalogue::recovery
