// tolvar-index: builds the data set (bible.ind and the book files) from a
// verse text, searches a data set from the command line, and exports and
// imports the notes database.
#include <cstdio>
#include <cstring>

#include "tools/index/build_command.h"
#include "tools/index/notes_command.h"
#include "tools/index/search_command.h"

namespace {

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
  return tolvar::runBuildCommand(argv[2], argv[3]);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "build") == 0) return build(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "search") == 0) return tolvar::runSearchCommand(argc - 1, argv + 1);
  if (argc >= 2 && std::strcmp(argv[1], "notes") == 0) return tolvar::runNotesCommand(argc - 1, argv + 1);
  usage();
  return 2;
}
