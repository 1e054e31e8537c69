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

// The name in the file system's encoding, as the catalogue's file operations take it. A part of
// the name that holds U+FFFD (what Qt shows for bytes that are no UTF-8, such as a Windows-1251
// name from an old system) and names nothing as encoded is the entry of its folder shown the
// same, when there is exactly one: so such a file opens, and saves back to itself.
std::filesystem::path FilePath(const QString& name);

// FilePath of `name` as the working directory of this moment places it: a relative name is put
// after that directory's full path, lexically (no link resolved, no ".." taken out), so that
// it names the same file after the working directory moves. The empty name stays empty, and
// with no working directory to be had (it was removed) the name stays as FilePath gives it.
std::filesystem::path FullFilePath(const QString& name);

} // namespace platform
