// Fuzzes the conversion of the World English Bible (tools/webtext/
// web_verses.h): the input is what diatheke prints, one verse a line. The
// converter either refuses it with a message or writes verse lines; every
// line it writes holds only what the data set stores, and the builder takes
// the lines (a refusal other than for one of its size limits, or for lines
// without a word, is a fault).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/os_file.h"
#include "fuzz/fuzz_support.h"
#include "tools/index/indexer.h"
#include "tools/webtext/web_verses.h"

using namespace tolvar;

namespace {

bool storable(char c) {
  return c == ' ' || (c >= '!' && c <= '?') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The builder's refusals of lines that are right: too big for its formats,
// or without a single word.
bool rightRefusal(const std::string& error) {
  return error.find("no words in the input") != std::string::npos ||
         error.find("longer than") != std::string::npos || error.find("more than") != std::string::npos ||
         error.find(" characters (at most") != std::string::npos ||
         error.find("too long") != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  WebVerseConverter converter;
  std::vector<std::string> lines;
  std::string error;
  std::size_t start = 0;
  bool ok = true;
  while (ok && start < input.size()) {
    std::size_t end = input.find('\n', start);
    if (end == std::string_view::npos) end = input.size();
    ok = converter.addLine(input.substr(start, end - start), lines, error);
    start = end + 1;
  }
  if (ok) ok = converter.finish(lines, error);
  if (!ok) {
    if (error.empty()) fuzz::reportFault("the converter refused its input without saying why");
    return 0;
  }
  for (const std::string& line : lines) {
    for (char c : line) {
      if (!storable(c)) fuzz::reportFault("a verse line holds a byte the data set cannot store: " + line);
    }
  }
  fuzz::MemoryFileSystem files;
  const ScopedFileSystem scoped(files);
  const fuzz::FatalTrap trap;
  if (!buildIndexFromLines(lines, ".", error) && !rightRefusal(error))
    fuzz::reportFault("the builder refused the converter's lines: " + error);
  return 0;
}
