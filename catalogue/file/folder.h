#pragma once

// Internal to the file layer: not part of the public interface.

#include <filesystem>

namespace catalogue::detail {

// The folder that holds `file` as named: its parent, or "." for a name without one.
inline std::filesystem::path FolderOf(const std::filesystem::path& file)
{
    std::filesystem::path folder = file.parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
}

} // namespace catalogue::detail
