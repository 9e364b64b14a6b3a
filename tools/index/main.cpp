// tolvar-index: builds the data set (bible.ind and the book files) from a
// verse text, and searches a data set from the command line.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/index/indexer.h"
#include "tools/index/search_command.h"

namespace {

void usage() {
  std::fputs(
      "usage: tolvar-index build INPUT DIR   build bible.ind and the book files in DIR\n"
      "                                       from INPUT (\"-\" for standard input), one\n"
      "                                       verse a line: <book> <chapter>:<verse> <text>\n"
      "       tolvar-index search ...         search a data set\n",
      stderr);
}

int build(int argc, char** argv) {
  if (argc != 4) {
    usage();
    return 2;
  }
  std::string input = argv[2];
  std::string dir = argv[3];
  std::string error;
  bool ok;
  if (input == "-") {
    // Standard input is read through stdio: the program does not use the
    // standard streams, whose set-up would cost every search at start-up.
    std::string text;
    char chunk[1 << 16];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, stdin)) > 0) text.append(chunk, n);
    if (std::ferror(stdin)) {
      std::fprintf(stderr, "tolvar-index: cannot read standard input\n");
      return 1;
    }
    std::istringstream in(std::move(text));
    ok = tolvar::buildIndex(in, dir, error);
  } else {
    std::ifstream in(input, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "tolvar-index: cannot open %s\n", input.c_str());
      return 1;
    }
    ok = tolvar::buildIndex(in, dir, error);
  }
  if (!ok) {
    std::fprintf(stderr, "tolvar-index: %s: %s\n", input == "-" ? "(stdin)" : input.c_str(), error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "build") == 0) return build(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "search") == 0) return tolvar::runSearchCommand(argc - 1, argv + 1);
  usage();
  return 2;
}
