#include "ui/Startup.h"

#include "ui/platform/ApplicationSetup.h"

#include <QApplication>

TProgramWindows::TProgramWindows()
{
    Form1.Form2 = &Form2;
    QObject::connect(&Form2, &TForm2::SearchRequested, &Form1, &TForm1::Form2SearchRequested);
    QObject::connect(&Form2, &TForm2::Hidden, &Form1, &TForm1::Form2Hidden);
}

int RunProgram(int& argc, char** argv)
{
    platform::PrepareLocale();
    QApplication application(argc, argv);
    platform::PrepareApplication(application);
    TProgramWindows windows;
    windows.Form1.show();
    // With no window manager the keyboard would stay with no window.
    windows.Form1.activateWindow();
    return QApplication::exec();
}
