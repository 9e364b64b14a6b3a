// proctime-empty: a program that does nothing, linked as tolvar-index is, so
// that a timing shows what starting and ending such a program costs. Like
// every program of tolvar it answers --help and --version.
#include "core/file_size_limit.h"
#include "core/program_info.h"

namespace {

constexpr const char* kUsage =
    "usage: proctime-empty\n"
    "  does nothing: proctime times it beside tolvar-index to show the cost\n"
    "  of starting and ending a program linked as that one is\n";

}  // namespace

int main(int argc, char** argv) {
  // As every program of tolvar does, so that its start costs what theirs do.
  tolvar::ignoreFileSizeSignal();
  if (const auto answered = tolvar::answerFirstArgument(argc, argv, "proctime-empty", kUsage))
    return *answered;
  return 0;
}
