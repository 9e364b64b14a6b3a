// The timers of the benchmarks as programs: proctime and proctime-pty save
// the output of a command's untimed run with -o, and a save that cannot be
// written (past a file-size limit) is reported and fails the run instead of
// ending the timer by SIGXFSZ.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/fixtures/fixtures.h"

namespace tolvar {
namespace {

using testing::ProgramRun;
using testing::runProgram;
using testing::TempFolder;

// A command that prints far more than the limit below.
constexpr const char* kManyBytes = "head -c 20000 /dev/zero | tr '\\0' a";
// Room for the message in the captured standard error, held to the limit too.
constexpr std::int64_t kLimit = 4096;
// The exit status of a run that failed.
constexpr int kExitError = 2;

TEST(Timers, ASaveThatCannotBeWrittenFailsTheRun) {
  struct Case {
    const char* program;
    std::vector<std::string> command;
  };
  const Case cases[] = {
      {"proctime", {TOLVAR_PROCTIME, "-n", "1", "-o", "save.txt", "/bin/sh", "-c", kManyBytes}},
      // On the terminal the command waits for the typed line end, then ends.
      {"proctime-pty",
       {TOLVAR_PROCTIME_PTY, "-n", "1", "-q", "50", "-k", "\\n", "-o", "save.txt", "/bin/sh", "-c",
        std::string(kManyBytes) + "; read line"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    TempFolder folder;
    const ProgramRun whole = runProgram(c.command, folder.path());
    EXPECT_EQ(whole.status, 0) << whole.err;
    EXPECT_GE(testing::readFile("save.txt").size(), 20000u);
    const ProgramRun limited = runProgram(c.command, folder.path(), {.fileSizeLimit = kLimit});
    EXPECT_EQ(limited.status, kExitError) << "-1: ended by a signal";
    EXPECT_EQ(limited.err,
              std::string(c.program) + ": cannot write save.txt: " + std::strerror(EFBIG) + "\n");
  }
}

}  // namespace
}  // namespace tolvar
