// The copy of text that could not be saved, in a file of its own.
#include "core/rescue_file.h"

#include <cerrno>

#include "core/os_file.h"

namespace tolvar {

std::string writeRescueFile(const std::function<std::string(int)>& nameFor, std::string_view bytes) {
  FileSystem& fs = fileSystem();
  for (int number = 1; number <= kMaxRescueNumber; ++number) {
    const std::string path = nameFor(number);
    errno = 0;
    OpenFile file(fs.open(path, kOpenWrite | kOpenCreate | kOpenExclusive | kOpenNoFollow));
    if (file.get() == kNoFile) {
      if (errno == EEXIST) continue;
      return {};
    }
    const bool written = writeFully(file.get(), bytes.data(), bytes.size()) == bytes.size() &&
                         fs.sync(file.get()) && file.close();
    if (written) return path;
    (void)fs.remove(path);  // a partial copy helps nobody
    return {};
  }
  return {};
}

}  // namespace tolvar
