// The program's entry: terminal, notices, fatal clean-up and the shell's run.
#include "shell/startup.h"

#include <csignal>

#include "core/notice.h"
#include "core/startup.h"
#include "shell/shell.h"
#include "shell/ui_notice.h"
#include "ui/terminal/terminal_display.h"

namespace tolvar {

namespace {

// Restores the previous display when the run ends, however it ends.
class InstalledDisplay {
 public:
  explicit InstalledDisplay(Display& display) { setDisplay(&display); }
  ~InstalledDisplay() { setDisplay(nullptr); }
  InstalledDisplay(const InstalledDisplay&) = delete;
  InstalledDisplay& operator=(const InstalledDisplay&) = delete;
};

}  // namespace

int runOnDisplay(int argc, const char* const argv[], Display& display) {
  StartupSettings settings = parseCommandLine(argc, argv);
  InstalledDisplay installed(display);
  UiNotice uiNotice;
  ScopedNotice scopedNotice(uiNotice);
  Shell shell;
  return shell.run(settings);
}

int runTolvar(int argc, const char* const argv[]) {
  // A write past a file-size limit (ulimit -f) raises SIGXFSZ, which by
  // default ends the program with the terminal left raw. Ignored, the write
  // fails with EFBIG instead and takes the program's normal failure path.
  std::signal(SIGXFSZ, SIG_IGN);
  std::unique_ptr<TerminalDisplay> terminal = TerminalDisplay::open();
  if (!terminal) fatalError("tolvar needs a terminal on its standard input and output");
  int cleanup = addFatalCleanup(restoreTerminal);
  int code = runOnDisplay(argc, argv, *terminal);
  removeFatalCleanup(cleanup);
  return code;
}

}  // namespace tolvar
