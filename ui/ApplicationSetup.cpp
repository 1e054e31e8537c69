#include "ui/ApplicationSetup.h"

#include "ui/MemoryReserve.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>

#include <csignal>

namespace platform {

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
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("kloverin")));
    QGuiApplication::setDesktopFileName(QStringLiteral("kloverin"));
    platform::LimitPaintingThreads();
}

} // namespace platform
