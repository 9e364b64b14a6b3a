// The answers to --help and --version (program_info.h).
#include "core/program_info.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#ifndef TOLVAR_VERSION
#error "the build defines TOLVAR_VERSION from project(... VERSION ...)"
#endif

namespace tolvar {

namespace {

// What follows every usage text: the two options every program answers.
constexpr std::string_view kInfoOptionLines =
    "  --help      print this help and exit\n"
    "  --version   print the version and exit\n";

// Writes text to standard output; false when a write fails.
bool put(std::string_view text) { return std::fwrite(text.data(), 1, text.size(), stdout) == text.size(); }

}  // namespace

std::string_view tolvarVersion() { return TOLVAR_VERSION; }

InfoOption infoOptionOf(const char* argument) {
  if (argument == nullptr) return InfoOption::none;
  const std::string_view arg(argument);
  if (arg == "--help") return InfoOption::help;
  if (arg == "--version") return InfoOption::version;
  return InfoOption::none;
}

int answerInfoOption(InfoOption option, std::string_view program, std::string_view usage) {
  bool written = true;
  switch (option) {
    case InfoOption::none:
      return 0;
    case InfoOption::help:
      written = put(usage) && put(kInfoOptionLines);
      break;
    case InfoOption::version: {
      std::string line(program);
      line.append(" (").append(kProjectName).append(") ").append(tolvarVersion()).append("\n");
      written = put(line);
      break;
    }
  }
  // A buffered write fails only at the flush: both are checked, and the
  // stream's error flag for any failure in between.
  written = std::fflush(stdout) == 0 && written && std::ferror(stdout) == 0;
  if (written) return 0;
  const int error = errno;
  std::fprintf(stderr, "%.*s: cannot write to standard output: %s\n", static_cast<int>(program.size()),
               program.data(), std::strerror(error));
  return kInfoWriteFailed;
}

std::optional<int> answerFirstArgument(int argc, const char* const argv[], std::string_view program,
                                       std::string_view usage) {
  if (argc < 2) return std::nullopt;
  const InfoOption option = infoOptionOf(argv[1]);
  if (option == InfoOption::none) return std::nullopt;
  return answerInfoOption(option, program, usage);
}

}  // namespace tolvar
