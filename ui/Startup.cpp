#include "ui/Startup.h"

#include "document/RecoveryKeeper.h"
#include "ui/CommandGuard.h"
#include "ui/RecoveryOffer.h"
#include "ui/platform/ApplicationSetup.h"
#include "ui/platform/ShutdownHooks.h"

#include <QApplication>
#include <QFile>
#include <QStandardPaths>
#include <QTimer>
#include <QtDebug>

#include <filesystem>

TProgramWindows::TProgramWindows() : Form1(Document)
{
    Form1.Form2 = &Form2;
    QObject::connect(&Form2, &TForm2::SearchRequested, &Form1, &TForm1::Form2SearchRequested);
    QObject::connect(&Form2, &TForm2::Hidden, &Form1, &TForm1::Form2Hidden);
}

std::filesystem::path RecoveryFolder()
{
    return std::filesystem::path(
               QFile::encodeName(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
                   .toStdString()) /
           "recovery";
}

int RunProgram(int& argc, char** argv)
{
    platform::PrepareLocale();
    QApplication application(argc, argv);
    platform::PrepareApplication(application);
    TProgramWindows windows;
    TCatalogueDocument& document = windows.Document;
    const std::filesystem::path folder = RecoveryFolder();
    try {
        document.KeepRecoveryCopy(folder);
    } catch (const std::exception& error) {
        // The program works as before, only without the copy.
        qWarning("No recovery copy can be kept: %s", error.what());
    }
    // Gone before the windows: a clean end removes the copy, not brings it up to date.
    const platform::ShutdownHooks hooks([&document] {
        if (TRecoveryKeeper* keeper = document.RecoveryKeeper()) {
            keeper->BringUpToDate();
        }
    });
    windows.Form1.show();
    // With no window manager the keyboard would stay with no window.
    windows.Form1.activateWindow();
    // Asked once the loop runs, over the window shown.
    QTimer::singleShot(0, &windows.Form1, [&windows, &document, &folder] {
        RunCommand(&windows.Form1, [&] { OfferRecoveries(&windows.Form1, document, folder); });
    });
    return QApplication::exec();
}
