#pragma once

// File names as the windows hold them (Unicode, like every name Qt gives) and as the
// catalogue takes them (the file system's own bytes).

#include <QString>

#include <filesystem>

namespace platform {

// True when a file of this name exists; a folder does not count, the empty name never exists.
// A relative name refers to the working directory of the moment.
bool FileExists(const QString& name);

// The working directory, as a full path.
QString GetCurrentDir();

// The name in the file system's encoding, as the catalogue's file operations take it.
std::filesystem::path FilePath(const QString& name);

} // namespace platform
