// tolvar-palettes DIR: writes the two palette files that the installation
// ships, DIR/colours.pal (the built-in colour palette) and DIR/mono.pal (the
// built-in monochrome palette), 13 attribute bytes each (format: ui/palette.h).
// Exit code 0 on success, 2 for a usage or file error.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/file_rewrite.h"
#include "core/file_size_limit.h"
#include "core/program_info.h"
#include "ui/palette.h"

namespace {

constexpr const char* kUsage =
    "usage: tolvar-palettes DIR\n"
    "  writes DIR/colours.pal (the built-in colours) and DIR/mono.pal (the\n"
    "  built-in monochrome setting)\n";

bool writePalette(const std::string& path, bool monochrome) {
  const auto& entries = tolvar::builtInPalette(monochrome);
  if (const tolvar::RewriteResult written = tolvar::rewriteFile(path, entries.data(), entries.size());
      !written) {
    std::fprintf(stderr, "tolvar-palettes: cannot write %s: %s\n", path.c_str(),
                 std::strerror(written.error()));
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  tolvar::ignoreFileSizeSignal();
  if (const auto answered = tolvar::answerFirstArgument(argc, argv, "tolvar-palettes", kUsage))
    return *answered;
  if (argc != 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::string dir = argv[1];
  if (!dir.empty() && dir.back() != '/') dir += '/';
  bool ok = writePalette(dir + tolvar::kPaletteFileName, false);
  ok = writePalette(dir + tolvar::kMonoPaletteFileName, true) && ok;
  return ok ? 0 : 2;
}
