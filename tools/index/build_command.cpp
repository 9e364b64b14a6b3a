// The build command of tolvar-index (build_command.h).
#include "tools/index/build_command.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/os_file.h"
#include "tools/index/indexer.h"

namespace tolvar {

namespace {

constexpr FileHandle kStandardInput = 0;

}  // namespace

int runBuildCommand(const std::string& input, const std::string& dir) {
  const char* shownName = input == "-" ? "(stdin)" : input.c_str();
  // Both a file and standard input are read a line at a time through the
  // file-system layer: the program does not use the standard streams, whose
  // set-up would cost every search at start-up.
  FileSystem& fs = fileSystem();
  FileHandle handle = kStandardInput;
  if (input != "-") {
    handle = fs.open(input, kOpenRead);
    if (handle == kNoFile) {
      std::fprintf(stderr, "tolvar-index: cannot open %s: %s\n", input.c_str(), std::strerror(errno));
      return kBuildFailed;
    }
  }
  std::string message;
  const bool ok = buildIndex(handle, dir, message);
  // Nothing is lost when closing what was only read fails, but it is said.
  if (handle != kStandardInput && !fs.close(handle))
    std::fprintf(stderr, "tolvar-index: warning: cannot close %s: %s\n", input.c_str(), std::strerror(errno));
  if (!ok) {
    std::fprintf(stderr, "tolvar-index: %s: %s\n", shownName, message.c_str());
    return kBuildFailed;
  }
  if (!message.empty()) std::fprintf(stderr, "tolvar-index: warning: %s\n", message.c_str());
  return 0;
}

}  // namespace tolvar
