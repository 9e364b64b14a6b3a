// The program's entry: terminal, notices, fatal clean-up, the shell's run
// and the end by the signal that asked the program to end.
#include "shell/startup.h"

#include <cstdlib>

#include "core/file_size_limit.h"
#include "core/notice.h"
#include "core/program_info.h"
#include "core/program_path.h"
#include "core/startup.h"
#include "shell/shell.h"
#include "shell/ui_notice.h"
#include "ui/keys.h"
#include "ui/terminal/terminal_display.h"

namespace tolvar {

namespace {

// The program's end after a fatal error or the termination fallback: by the
// signal when one asked the program to end, else with the exit code.
void endProgram(int exitCode) {
  if (terminationRequested()) endBySignal(terminationSignal());
  std::exit(exitCode);
}

// For its lifetime the palette is read from the paths of the run's choosing.
class ScopedPaletteFiles {
 public:
  ScopedPaletteFiles(const std::string& colour, const std::string& monochrome) {
    setPaletteFiles(colour, monochrome);
  }
  ~ScopedPaletteFiles() { setPaletteFiles(kPaletteFileName, kPaletteFileName); }
  ScopedPaletteFiles(const ScopedPaletteFiles&) = delete;
  ScopedPaletteFiles& operator=(const ScopedPaletteFiles&) = delete;
};

}  // namespace

TolvarFiles findTolvarFiles(const std::string& programPath) {
  TolvarFiles files{.help = findDataFile(kHelpFileName, programPath),
                    .palette = findDataFile(kPaletteFileName, programPath)};
  files.monoPalette =
      files.palette == kPaletteFileName ? files.palette : findSharedFile(kMonoPaletteFileName, programPath);
  return files;
}

SignalledEnd::SignalledEnd() {
  setExitHandler(endProgram);
  // Only a loop that goes on reading keys after the request gets here.
  setTerminationFallback([] { exitAfterCleanup(kFatalExitCode); });
}

SignalledEnd::~SignalledEnd() {
  setTerminationFallback(nullptr);
  setExitHandler({});
}

int runOnDisplay(int argc, const char* const argv[], Display& display, const TolvarFiles& files) {
  StartupSettings settings = parseCommandLine(argc, argv);
  const ScopedPaletteFiles palette(files.palette, files.monoPalette);
  InstalledDisplay installed(display);
  UiNotice uiNotice;
  ScopedNotice scopedNotice(uiNotice);
  Shell shell(files.help);
  return shell.run(settings);
}

int runTolvar(int argc, const char* const argv[]) {
  // Before anything is written, the answer to --help included: a write past
  // a file-size limit fails instead of ending the program with the terminal
  // left raw.
  ignoreFileSizeSignal();
  if (const StartupSettings settings = parseCommandLine(argc, argv); settings.info != InfoOption::none)
    return answerInfoOption(settings.info, "tolvar", kTolvarUsage);
  std::unique_ptr<TerminalDisplay> terminal = TerminalDisplay::open();
  if (!terminal) fatalError("tolvar needs a terminal on its standard input and output");
  // What the run has to say once the screen has gone (a note kept in a file
  // of its own) is written after the terminal is put back, on every end: the
  // fatal clean-up runs its steps newest first.
  holdClosingWords(true);
  const int closingWords = addFatalCleanup(writeClosingWords);
  const int cleanup = addFatalCleanup(restoreTerminal);
  int code = 0;
  {
    const SignalledEnd signalledEnd;
    code = runOnDisplay(argc, argv, *terminal, findTolvarFiles(runningProgramPath()));
  }
  // The shell is torn down and destroyed: the terminal is put back last.
  removeFatalCleanup(cleanup);
  terminal.reset();
  removeFatalCleanup(closingWords);
  writeClosingWords();
  holdClosingWords(false);
  if (terminationRequested()) endBySignal(terminationSignal());
  return code;
}

}  // namespace tolvar
