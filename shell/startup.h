// The program's entry: the terminal, the notice that core reports through,
// the clean-up of fatal errors, and the shell's start-up, main menu and
// tear-down.
#pragma once

#include <string>

#include "help/help_format.h"
#include "ui/display.h"
#include "ui/palette.h"

namespace tolvar {

// Where tolvar reads the files that an installation also ships beside the
// program: the help file and the palette, for a colour and for a monochrome
// display (setPaletteFiles, "" for the built-in one). By name, from the
// current folder, unless the entry found them elsewhere (findTolvarFiles).
struct TolvarFiles {
  std::string help = kHelpFileName;
  std::string palette = kPaletteFileName;
  std::string monoPalette = kPaletteFileName;
};

// The files for a run of the program at programPath (its real file): each
// from the current folder when it is there, else from the installed share
// folder of that program (core/program_path.h, findDataFile), else by name.
// A colours.pal of the current folder serves both displays, as it always
// has; with the installed colours.pal a monochrome display gets the
// installed mono.pal (the built-in monochrome palette without one), since
// the colour palette comes out badly there.
TolvarFiles findTolvarFiles(const std::string& programPath);

// Runs tolvar on `display`, which is installed for the run: reads the command
// line, lets core report through the toolkit's message box and progress
// meter, builds the shell's long-lived objects and runs start-up, the main
// menu and tear-down, with the help file and palette of files (the palette
// file is set back to its name when the run ends). Returns the exit code
// (0); a fatal error (a missing bible.ind, say) ends the program through
// fatalError with exit code 6.
int runOnDisplay(int argc, const char* const argv[], Display& display, const TolvarFiles& files = {});

// For its lifetime, the ends of the program that do not return end it by
// the signal once termination has been requested (ui/keys.h), else as
// before: fatalError (through core's exit handler) and the termination
// fallback, which runs the fatal clean-up steps without a message. runTolvar
// holds one for its run.
class SignalledEnd {
 public:
  SignalledEnd();
  ~SignalledEnd();
  SignalledEnd(const SignalledEnd&) = delete;
  SignalledEnd& operator=(const SignalledEnd&) = delete;
};

// The program: takes over the terminal and runs on it. The terminal is put
// back on a normal end and on a fatal error (registered as its clean-up
// step). SIGHUP (also a terminal that has gone), SIGTERM, SIGINT and SIGQUIT
// request termination: the menus return, the shell tears down and is
// destroyed as on a normal end, the terminal is put back, and then the
// program ends by the signal's default action (without a core for SIGQUIT,
// endBySignal), so that its parent sees it ended by that signal; a fatal
// error after the request ends by the signal too. Should a loop go
// on reading keys after the request, the termination fallback runs the
// fatal clean-up and ends the program by the signal all the same. SIGXFSZ is
// ignored from the start (core/file_size_limit.h), so that a write past a
// file-size limit fails like any other.
// Without a terminal on standard input and output (or one that cannot place
// its cursor) it reports so on stderr and ends with the fatal exit code.
// Given --help or --version it prints the usage or the version on standard
// output and ends (core/program_info.h) without touching the terminal. The
// help file and palette are found by findTolvarFiles for the running program.
int runTolvar(int argc, const char* const argv[]);

}  // namespace tolvar
