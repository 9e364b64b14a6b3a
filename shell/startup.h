// The program's entry: the terminal, the notice that core reports through,
// the clean-up of fatal errors, and the shell's start-up, main menu and
// tear-down.
#pragma once

#include "ui/display.h"

namespace tolvar {

// Runs tolvar on `display`, which is installed for the run: reads the command
// line, lets core report through the toolkit's message box and progress
// meter, builds the shell's long-lived objects and runs start-up, the main
// menu and tear-down. Returns the exit code (0); a fatal error (a missing
// bible.ind, say) ends the program through fatalError with exit code 6.
int runOnDisplay(int argc, const char* const argv[], Display& display);

// The program: takes over the terminal and runs on it. The terminal is put
// back on a normal end, on a fatal error (registered as its clean-up step)
// and on SIGINT, SIGTERM and SIGHUP. SIGXFSZ is ignored, so that a write
// past a file-size limit fails like any other. Without a terminal on
// standard input and output (or one that cannot place its cursor) it reports
// so on stderr and ends with the fatal exit code.
int runTolvar(int argc, const char* const argv[]);

}  // namespace tolvar
