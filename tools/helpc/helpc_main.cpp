// tolvar-help SOURCE OUTPUT: compiles the help source into the help file.
// tolvar-help --show SOURCE: prints every topic as the help window lays it
// out, also a draft whose topics do not fit yet.
// Exit code 0 on success; 1 with a message naming the line and topic when the
// source does not compile; 2 for a usage or file error.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "core/file_rewrite.h"
#include "core/file_size_limit.h"
#include "core/program_info.h"
#include "tools/helpc/help_compiler.h"

namespace {

constexpr const char* kUsage =
    "usage: tolvar-help SOURCE OUTPUT\n"
    "       tolvar-help --show SOURCE\n"
    "  compiles the help source into the help file OUTPUT (marnoth.hlp), or\n"
    "  with --show prints every topic as the help window lays it out\n";

void show(const tolvar::CompiledHelp& help) {
  std::string rule(static_cast<size_t>(help.width) + 2, '-');
  rule.front() = rule.back() = '+';
  for (const auto& topic : help.topics) {
    std::printf("%s  (%zu rows, %zu bytes)\n%s\n", topic.name.c_str(), topic.rows.size(), topic.text.size(),
                rule.c_str());
    const int rows = std::max(help.height, static_cast<int>(topic.rows.size()));
    for (int r = 0; r < rows; ++r) {
      if (r == help.height) std::printf("%s  rows below do not fit\n", rule.c_str());
      std::string row = r < static_cast<int>(topic.rows.size()) ? topic.rows[static_cast<size_t>(r)] : "";
      row.resize(static_cast<size_t>(help.width), ' ');
      std::printf("|%s|\n", row.c_str());
    }
    std::printf("%s\n\n", rule.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  tolvar::ignoreFileSizeSignal();
  if (const auto answered = tolvar::answerFirstArgument(argc, argv, "tolvar-help", kUsage)) return *answered;
  const bool showOnly = argc == 3 && std::string(argv[1]) == "--show";
  if (argc != 3) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const char* sourcePath = showOnly ? argv[2] : argv[1];
  std::ifstream in(sourcePath, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "tolvar-help: cannot read %s\n", sourcePath);
    return 2;
  }
  std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  tolvar::CompiledHelp help;
  std::string error;
  if (!tolvar::compileHelp(source, help, error, !showOnly)) {
    std::fprintf(stderr, "%s: %s\n", sourcePath, error.c_str());
    return 1;
  }
  if (showOnly) {
    show(help);
    return 0;
  }
  std::vector<uint8_t> bytes = tolvar::helpFileBytes(help);
  // Written under a temporary name and renamed over the old file: a program
  // that has the old help file open goes on reading it whole.
  if (const tolvar::RewriteResult written = tolvar::rewriteFile(argv[2], bytes.data(), bytes.size());
      !written) {
    std::fprintf(stderr, "tolvar-help: cannot write %s: %s\n", argv[2], std::strerror(written.error()));
    return 2;
  }
  return 0;
}
