// The program entry: the start-up runs the windows until the program ends.

#include "ui/Startup.h"

int main(int argc, char** argv)
{
    return RunProgram(argc, argv);
}
