// The command line of the main program.
#include "core/startup.h"

#include <cstring>

namespace tolvar {

StartupSettings parseCommandLine(int argc, const char* const argv[]) {
  StartupSettings settings;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (arg == nullptr || arg[0] != '-') continue;
    switch (arg[1]) {
      case 'E':
      case 'e': {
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
