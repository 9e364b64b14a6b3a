// tolvar-view: shows a text file page by page on the terminal (the
// installer starts it on the manual at its end).
//
// As tolvar does, it takes SIGHUP, SIGTERM, SIGINT and SIGQUIT as a request
// to end:
// the viewer returns as on Esc, the terminal is put back, and only then does
// the program end by the signal, so that its parent sees how it ended.
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "core/file_size_limit.h"
#include "core/program_info.h"
#include "installer/page_viewer.h"
#include "ui/display.h"
#include "ui/keys.h"
#include "ui/terminal/terminal_display.h"

namespace {

// Exit codes besides the viewer's own.
constexpr int kExitNoTerminal = 1;
constexpr int kExitUsage = 2;

constexpr const char* kUsage =
    "usage: tolvar-view FILE\n"
    "  shows the text file FILE page by page (Esc or q leaves it)\n";

}  // namespace

int main(int argc, char* argv[]) {
  tolvar::ignoreFileSizeSignal();
  if (const auto answered = tolvar::answerFirstArgument(argc, argv, "tolvar-view", kUsage)) return *answered;
  if (argc != 2) {
    // Nothing more to do should stderr fail: the exit code says it all.
    (void)std::fputs(kUsage, stderr);
    return kExitUsage;
  }
  std::unique_ptr<tolvar::TerminalDisplay> terminal = tolvar::TerminalDisplay::open();
  if (!terminal) {
    (void)std::fputs("tolvar-view: needs a terminal\n", stderr);
    return kExitNoTerminal;
  }
  int code = 0;
  {
    const tolvar::InstalledDisplay installed(*terminal);
    // The viewer ends on the first Esc after a request; should a loop go on
    // reading keys all the same, the terminal is put back and the program
    // ends by the signal.
    tolvar::setTerminationFallback([] {
      tolvar::restoreTerminal();
      tolvar::endBySignal(tolvar::terminationSignal());
    });
    tolvar::KeyboardSource keys;
    code = tolvar::viewFile(argv[1], keys);
    tolvar::setTerminationFallback(nullptr);
  }
  terminal.reset();
  if (tolvar::terminationRequested()) tolvar::endBySignal(tolvar::terminationSignal());
  return code;
}
