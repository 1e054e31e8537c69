#pragma once

// The program's start-up and shutdown.

#include "ui/Unit1.h"
#include "ui/Unit2.h"

// The two windows as start-up creates them: the main window first, then the search window,
// hidden; nothing is shown yet.
struct TProgramWindows
{
    TProgramWindows();

    TForm1 Form1;
    TForm2 Form2;
};

// Initialises the application, creates the windows, shows the main window and runs the
// message loop until Exit or the main window's closing; returns the program's exit code.
// Unsaved changes are settled by the main window before it closes (TForm1::closeEvent).
int RunProgram(int& argc, char** argv);
