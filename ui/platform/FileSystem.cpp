/*
 * Answers questions about files by Qt names and converts such names to native paths.
 */
#include "ui/platform/FileSystem.h"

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
    // exists() follows symbolic links, so a link whose target is gone counts as no file.
    return info.exists() && !info.isDir();
}

QString GetCurrentDir()
{
    return QDir::currentPath();
}

std::filesystem::path FilePath(const QString& name)
{
    const QByteArray bytes = QFile::encodeName(name);
    return std::filesystem::path(
        std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

} // namespace platform
