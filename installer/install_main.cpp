// tolvar-install: installs tolvar from its disk set into a folder of the
// user's choice. It reads no options but --help and --version as its first
// argument; its own path gives the folder the disk set is offered from. Once the screen is gone it repeats on
// the terminal what became of the installation.
#include <cstdio>
#include <cstdlib>

#include "core/file_size_limit.h"
#include "core/program_info.h"
#include "installer/install_procedure.h"
#include "ui/display.h"
#include "ui/keys.h"
#include "ui/terminal/terminal_display.h"

namespace {

constexpr const char* kUsage =
    "usage: tolvar-install\n"
    "  installs tolvar from its disk set (the folder of this program, or\n"
    "  another one named in its dialog) into a folder of your choice; a DOS\n"
    "  path's drive letter X: stands for the folder in TOLVAR_DRIVE_X\n";

}  // namespace

int main(int argc, char** argv) {
  // Past a file-size limit a write fails (and says so) instead of ending
  // the installer with the terminal left raw.
  tolvar::ignoreFileSizeSignal();
  if (const auto answered = tolvar::answerFirstArgument(argc, argv, "tolvar-install", kUsage))
    return *answered;
  const char* programPath = argv[0] != nullptr ? argv[0] : "";
  tolvar::installer::DriveSettings drives = tolvar::installer::driveSettingsFromEnvironment(programPath);
  std::unique_ptr<tolvar::TerminalDisplay> terminal = tolvar::TerminalDisplay::open();
  if (!terminal) {
    std::fputs("tolvar-install needs a terminal on its standard input and output\n", stderr);
    return tolvar::installer::kFatalExitCode;
  }
  // Every prompt and box ends on the first Esc after a termination request;
  // should a loop go on reading keys, this ends the installer all the same.
  tolvar::setTerminationFallback([] {
    tolvar::restoreTerminal();
    std::_Exit(tolvar::installer::kFatalExitCode);
  });
  tolvar::installer::InstallerSystem system;
  int code = 0;
  std::string folder;
  std::string fatal;
  std::vector<std::string> notStarted;
  {
    const tolvar::InstalledDisplay installed(*terminal);
    tolvar::installer::InstallProcedure procedure(system, drives, programPath);
    code = procedure.run();
    folder = procedure.destinationFolder();
    fatal = procedure.fatalMessage();
    notStarted = procedure.notStarted();
  }
  tolvar::setTerminationFallback(nullptr);
  terminal.reset();
  if (tolvar::terminationRequested()) tolvar::endBySignal(tolvar::terminationSignal());
  for (const std::string& line : notStarted) std::fprintf(stderr, "tolvar-install: %s\n", line.c_str());
  if (code != 0) {
    std::fprintf(stderr, "tolvar-install: %s\n", fatal.c_str());
  } else {
    std::printf("tolvar is installed in %s: start it there with ./tolvar.exe\n", folder.c_str());
  }
  return code;
}
