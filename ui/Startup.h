#pragma once

// The program's start-up and shutdown.

#include "ui/Unit1.h"
#include "ui/Unit2.h"

#include <filesystem>

// The document and the two windows as start-up creates them: the main window first, then the search
// window, hidden; nothing is shown yet.
struct TProgramWindows
{
    TProgramWindows();

    // Before the windows, which show it, and gone after them.
    TCatalogueDocument Document;
    TForm1 Form1;
    TForm2 Form2;
};

// The folder of the recovery copies: "recovery" in the user's data folder of the program
// (under XDG_DATA_HOME, by default ~/.local/share).
std::filesystem::path RecoveryFolder();

// Initialises the application, creates the windows, shows the main window and runs the
// message loop until Exit or the main window's closing; returns the program's exit code.
// Unsaved changes are settled by the main window before it closes (TForm1::closeEvent).
int RunProgram(int& argc, char** argv);
