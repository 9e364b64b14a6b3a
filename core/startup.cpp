// The command line of the main program.
#include "core/startup.h"

#include <cstring>

namespace tolvar {

// Holds the usage text and turns the command line into a StartupSettings, which starts with its
// defaults and is changed by the arguments from left to right.
const char* const kTolvarUsage =
    "usage: tolvar [-E<ext>] [-s]\n"
    "  the full-screen Bible study program: start it in the folder of its data\n"
    "  set (bible.ind and the book files), which also keeps its own files\n"
    "  -E<ext>     the editor's default extension, up to three characters\n"
    "              (-Etxt gives .txt; .DOC without it); -e works the same\n"
    "  -s          a small editor: a 10 KiB buffer instead of 60 KiB\n";

StartupSettings parseCommandLine(int argc, const char* const argv[]) {
  StartupSettings settings;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (arg == nullptr || arg[0] != '-') continue;
    if (const InfoOption info = infoOptionOf(arg); info != InfoOption::none) {
      if (settings.info == InfoOption::none) settings.info = info;
      continue;
    }
    // Only the character after the dash is looked at, so "-small" counts as "-s". A lone "-" has
    // the terminator here and is ignored.
    switch (arg[1]) {
      case 'E':
      case 'e': {
        // Counting stops at three characters: "-Ehtml" gives ".htm", and "-E" alone gives just
        // ".".
        std::size_t n = ::strnlen(arg + 2, kMaxExtensionCharacters);
        char extension[kMaxExtensionCharacters + 2] = {'.'};
        std::memcpy(extension + 1, arg + 2, n);
        settings.editorExtension.assign(extension, n + 1);
        break;
      }
      case 's':
        settings.editorBufferKiB = kSmallEditorBufferKiB;
        break;
      default:
        break;
    }
  }
  return settings;
}

}  // namespace tolvar
