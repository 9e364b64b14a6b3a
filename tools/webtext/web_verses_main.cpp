// tolvar-web-verses: reads the World English Bible as diatheke prints it in
// its internal format on standard input, writes tolvar-index's input lines
// on standard output and a report of what it converted on standard error:
//
//   diatheke -b engWEB2015eb -l en -f internal -o f -k "Gen 1:1-Rev 22:21" | tolvar-web-verses > web.txt
//
// Exit status: 0 when the verses were written; 1 when the input is not a
// text it can convert (no verses, verses out of order), when it cannot be
// read, or when standard output cannot be written; 2 for a usage error.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/file_size_limit.h"
#include "core/program_info.h"
#include "tools/webtext/web_verses.h"

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr const char* kProgram = "tolvar-web-verses";
constexpr const char* kUsage =
    "usage: diatheke -b engWEB2015eb -l en -f internal -o f -k \"Gen 1:1-Rev 22:21\" | tolvar-web-verses\n"
    "  turns the World English Bible, as diatheke prints it in its internal format,\n"
    "  into tolvar-index build's verse lines on standard output, with a report of\n"
    "  what it mapped and left out on standard error (no arguments)\n";

// Reads one line of standard input without its line feed; false at the end.
bool readLine(std::string& line) {
  line.clear();
  int c;
  while ((c = std::getchar()) != EOF) {
    if (c == '\n') return true;
    line.push_back(static_cast<char>(c));
  }
  return !line.empty();
}

bool writeLines(std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size() || std::fputc('\n', stdout) == EOF)
      return false;
  }
  lines.clear();
  return true;
}

int fail(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
  return kExitFailed;
}

}  // namespace

int main(int argc, char** argv) {
  tolvar::ignoreFileSizeSignal();
  if (const auto answered = tolvar::answerFirstArgument(argc, argv, kProgram, kUsage)) return *answered;
  if (argc != 1) {
    std::fputs(kUsage, stderr);
    return kExitUsage;
  }
  tolvar::WebVerseConverter converter;
  std::vector<std::string> out;
  std::string line;
  std::string error;
  while (readLine(line)) {
    if (!converter.addLine(line, out, error)) return fail(error);
    if (!writeLines(out)) return fail(std::string("cannot write the verses: ") + std::strerror(errno));
  }
  if (std::ferror(stdin)) return fail(std::string("cannot read the input: ") + std::strerror(errno));
  if (!converter.finish(out, error)) return fail(error);
  if (!writeLines(out) || std::fflush(stdout) != 0 || std::ferror(stdout))
    return fail(std::string("cannot write the verses: ") + std::strerror(errno));
  std::fprintf(stderr, "%s", tolvar::describeReport(converter.report()).c_str());
  return 0;
}
