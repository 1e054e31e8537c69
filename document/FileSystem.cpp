#include "document/FileSystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace platform {

bool FileExists(const QString& name)
{
    if (name.isEmpty()) {
        return false;
    }
    const QFileInfo info(name);
    return info.exists() && !info.isDir();
}

QString GetCurrentDir()
{
    return QDir::currentPath();
}

namespace {

std::filesystem::path FromBytes(const QByteArray& bytes)
{
    return std::filesystem::path(
        std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

QString Shown(const std::filesystem::path& part)
{
    return QFile::decodeName(QByteArray::fromStdString(part.native()));
}

// The entry of `folder` that is shown as `shown`, when exactly one is; else `part` as it is.
std::filesystem::path EntryShownAs(const std::filesystem::path& folder,
                                   const std::filesystem::path& part, const QString& shown)
{
    std::filesystem::path found = part;
    int matches = 0;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder.empty() ? "." : folder, error), end;
         !error && it != end; it.increment(error)) {
        if (Shown(it->path().filename()) == shown) {
            found = it->path().filename();
            ++matches;
        }
    }
    return matches == 1 ? found : part;
}

} // namespace

std::filesystem::path FilePath(const QString& name)
{
    std::filesystem::path path = FromBytes(QFile::encodeName(name));
    if (!name.contains(QChar::ReplacementCharacter)) {
        return path;
    }
    // A name whose bytes are no text in the system's encoding (Windows-1251 bytes from an old
    // system) reaches the windows with U+FFFD in their place, and encoding it again gives
    // other bytes. Each such part is taken back to the entry on disk that is shown alike.
    std::filesystem::path found = path.root_path();
    for (const std::filesystem::path& part : path.relative_path()) {
        std::error_code error;
        const QString shown = Shown(part);
        if (shown.contains(QChar::ReplacementCharacter) &&
            !std::filesystem::exists(std::filesystem::symlink_status(found / part, error))) {
            found /= EntryShownAs(found, part, shown);
        } else {
            found /= part;
        }
    }
    return found;
}

std::filesystem::path FullFilePath(const QString& name)
{
    std::filesystem::path path = FilePath(name);
    if (path.empty()) {
        return path;
    }
    std::error_code noFolder;
    std::filesystem::path full = std::filesystem::absolute(path, noFolder);
    return noFolder ? path : full;
}

} // namespace platform
