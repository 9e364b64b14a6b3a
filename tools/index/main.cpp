// tolvar-index: builds the data set (bible.ind and the book files) from a
// verse text, searches a data set from the command line, and exports and
// imports the notes database.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/os_file.h"
#include "tools/index/indexer.h"
#include "tools/index/notes_command.h"
#include "tools/index/search_command.h"

namespace {

constexpr tolvar::FileHandle kStandardInput = 0;

void usage() {
  std::fputs(
      "usage: tolvar-index build INPUT DIR   build bible.ind and the book files in DIR\n"
      "                                       from INPUT (\"-\" for standard input), one\n"
      "                                       verse a line: <book> <chapter>:<verse> <text>\n"
      "       tolvar-index search ...         search a data set\n"
      "       tolvar-index notes [--json] DIR\n"
      "                                       print the notes in DIR as Markdown or JSON\n"
      "       tolvar-index notes --import FILE DIR\n"
      "                                       store the notes of a JSON FILE into DIR\n"
      "  search and notes tell more with --help\n",
      stderr);
}

int build(int argc, char** argv) {
  if (argc != 4) {
    usage();
    return 2;
  }
  const std::string input = argv[2];
  const std::string dir = argv[3];
  const char* shownName = input == "-" ? "(stdin)" : input.c_str();
  // Both a file and standard input are read a line at a time through the
  // file-system layer: the program does not use the standard streams, whose
  // set-up would cost every search at start-up.
  tolvar::FileSystem& fs = tolvar::fileSystem();
  tolvar::FileHandle handle = kStandardInput;
  if (input != "-") {
    handle = fs.open(input, tolvar::kOpenRead);
    if (handle == tolvar::kNoFile) {
      std::fprintf(stderr, "tolvar-index: cannot open %s: %s\n", input.c_str(), std::strerror(errno));
      return 1;
    }
  }
  std::string message;
  const bool ok = tolvar::buildIndex(handle, dir, message);
  // Nothing is lost when closing what was only read fails, but it is said.
  if (handle != kStandardInput && !fs.close(handle))
    std::fprintf(stderr, "tolvar-index: warning: cannot close %s: %s\n", input.c_str(), std::strerror(errno));
  if (!ok) {
    std::fprintf(stderr, "tolvar-index: %s: %s\n", shownName, message.c_str());
    return 1;
  }
  if (!message.empty()) std::fprintf(stderr, "tolvar-index: warning: %s\n", message.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "build") == 0) return build(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "search") == 0) return tolvar::runSearchCommand(argc - 1, argv + 1);
  if (argc >= 2 && std::strcmp(argv[1], "notes") == 0) return tolvar::runNotesCommand(argc - 1, argv + 1);
  usage();
  return 2;
}
