#include "ui/platform/ApplicationSetup.h"

#include "document/MemoryReserve.h"

#include "catalogue/file/safe_file_write.h"
#include "document/FileSystem.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QStandardPaths>
#include <QTranslator>

#include <QByteArray>

#include <clocale>
#include <csignal>
#include <langinfo.h>

namespace platform {
namespace {

bool CharactersAreUtf8()
{
    const QByteArray codeset(nl_langinfo(CODESET));
    return codeset.compare("UTF-8", Qt::CaseInsensitive) == 0 ||
           codeset.compare("utf8", Qt::CaseInsensitive) == 0;
}

} // namespace

QString ProgramName()
{
    return QStringLiteral("Кловерин");
}

void PrepareLocale()
{
    std::setlocale(LC_ALL, "");
    if (CharactersAreUtf8()) {
        return;
    }
    // Qt reads the environment again when the application starts, so the environment is
    // what changes. LC_ALL would override LC_CTYPE: its value goes to the other categories.
    const QByteArray all = qgetenv("LC_ALL");
    if (!all.isEmpty()) {
        for (const char* category :
             {"LC_COLLATE", "LC_MESSAGES", "LC_MONETARY", "LC_NUMERIC", "LC_TIME"}) {
            qputenv(category, all);
        }
        qunsetenv("LC_ALL");
    }
    qputenv("LC_CTYPE", "C.UTF-8");
    std::setlocale(LC_ALL, "");
}

void PrepareApplication(QApplication& application)
{
#ifdef SIGXFSZ
    // With the signal ignored the write fails with EFBIG, which the save reports.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    // The file dialogs speak the program's language. Without the translation installed
    // they fall back to English and everything else works as before.
    auto* translator = new QTranslator(&application);
    if (translator->load(QStringLiteral("qtbase_ru"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(translator);
    } else {
        delete translator;
    }
    // The installed icon and desktop entry; the desktop links the windows to the entry by it.
    // Run from its build folder, or where the theme lacks it, the program shows its own.
    QApplication::setWindowIcon(
        QIcon::fromTheme(QStringLiteral("kloverin"), QIcon(QStringLiteral(":/kloverin.png"))));
    QGuiApplication::setDesktopFileName(QStringLiteral("kloverin"));
    LimitPaintingThreads();
    // Where an in-place save keeps the new content while it overwrites a file whose own folder
    // takes no new file; the core makes it owner-only when first needed.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (!data.isEmpty()) {
        catalogue::SetRedoFolder(FilePath(data));
    }
}

} // namespace platform
