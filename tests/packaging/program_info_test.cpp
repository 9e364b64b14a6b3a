// Every program's answers to --help and --version: the usage on standard
// output naming each command and option, the one version of the project,
// exit status 0, and a failed write (to /dev/full, past a file-size limit)
// reported with a non-zero exit status. The manual pages render without a
// warning.
#include "core/program_info.h"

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
using testing::ProgramStreams;
using testing::runProgram;
using testing::TempFolder;

struct Program {
  const char* path;
  const char* versionName;         // the name the version line starts with
  std::vector<const char*> usage;  // what the usage must name
};

const Program kPrograms[] = {
    {TOLVAR_PROGRAM_TOLVAR, "tolvar", {"usage: tolvar", "-E<ext>", "-s "}},
    {TOLVAR_PROGRAM_TOLVAR_INDEX,
     "tolvar-index",
     {"usage: tolvar-index", "build INPUT DIR", "kjv DIR", "search [--count] DIR PATTERN...",
      "search [--count] DIR -", "notes [--json] DIR", "notes --import FILE DIR"}},
    {TOLVAR_PROGRAM_TOLVAR_INSTALL, "tolvar-install", {"usage: tolvar-install", "TOLVAR_DRIVE_"}},
    {TOLVAR_PROGRAM_TOLVAR_VIEW, "tolvar-view", {"usage: tolvar-view FILE"}},
    {TOLVAR_PROGRAM_TOLVAR_HELP, "tolvar-help", {"usage: tolvar-help SOURCE OUTPUT", "--show SOURCE"}},
    {TOLVAR_PROGRAM_TOLVAR_PALETTES, "tolvar-palettes", {"usage: tolvar-palettes DIR"}},
    {TOLVAR_PROGRAM_TOLVAR_SETUP_INDEX, "tolvar41", {"usage: tolvar-setup-index", "(no arguments)"}},
    {TOLVAR_PROGRAM_TOLVAR_SETUP_CHECK, "tolvar51", {"usage: tolvar-setup-check", "(no arguments)"}},
    {TOLVAR_PROGRAM_TOLVAR_SETUP_TIDY, "tolvar61", {"usage: tolvar-setup-tidy", "(no arguments)"}},
    {TOLVAR_PROGRAM_TOLVAR_SETUP_FINISH, "tolvar71", {"usage: tolvar-setup-finish", "(no arguments)"}},
    {TOLVAR_PROGRAM_PROCTIME, "proctime", {"usage: proctime", "-n RUNS", "-i INPUT", "-o SAVE", "::"}},
    {TOLVAR_PROGRAM_PROCTIME_EMPTY, "proctime-empty", {"usage: proctime-empty"}},
    {TOLVAR_PROGRAM_PROCTIME_PTY,
     "proctime-pty",
     {"usage: proctime-pty", "-n RUNS", "-q QUIET_MS", "-m MARKER", "-k KEYS"}},
    {TOLVAR_PROGRAM_TOLVAR_WEB_VERSES, "tolvar-web-verses", {"usage: diatheke", "| tolvar-web-verses"}},
};

TEST(ProgramInfo, EveryProgramAnswersHelpAndVersionAndChecksTheWrite) {
  TempFolder folder;
  const std::string version = std::string(" (tolvar) ") + TOLVAR_EXPECTED_VERSION + "\n";
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(p.path);
    // Standard input is /dev/null: a program that went on to run would end
    // at once or fail, not wait.
    const ProgramStreams quiet{.input = "/dev/null"};
    const ProgramRun help = runProgram({p.path, "--help"}, folder.path(), quiet);
    EXPECT_EQ(help.status, 0) << help.err;
    EXPECT_EQ(help.out.rfind("usage: ", 0), 0u) << help.out;
    for (const char* named : p.usage) EXPECT_NE(help.out.find(named), std::string::npos) << named;
    for (const char* option : {"--help ", "--version "})
      EXPECT_NE(help.out.find(option), std::string::npos) << option;
    EXPECT_EQ(help.err, "");

    const ProgramRun shown = runProgram({p.path, "--version"}, folder.path(), quiet);
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(shown.out, p.versionName + version);
    EXPECT_EQ(shown.err, "");

    for (const char* option : {"--help", "--version"}) {
      const ProgramRun full =
          runProgram({p.path, option}, folder.path(), {.input = "/dev/null", .output = "/dev/full"});
      EXPECT_NE(full.status, 0) << option;
      EXPECT_NE(full.status, -1) << option << ": ended by a signal";
      EXPECT_NE(full.err.find("cannot write"), std::string::npos) << option << ": " << full.err;
    }
  }
}

// Under a file-size limit that the usage does not fit in, the write of
// --help fails like any other: the program says so and ends with the status
// of a failed write instead of being ended by SIGXFSZ.
TEST(ProgramInfo, EveryProgramReportsAWritePastTheFileSizeLimit) {
  TempFolder folder;
  // Below every usage text, above every message (the captured standard
  // error is held to the limit too).
  constexpr std::int64_t kLimit = 128;
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(p.path);
    const ProgramRun whole = runProgram({p.path, "--help"}, folder.path(), {.input = "/dev/null"});
    ASSERT_GT(static_cast<std::int64_t>(whole.out.size()), kLimit);
    const ProgramRun limited =
        runProgram({p.path, "--help"}, folder.path(), {.input = "/dev/null", .fileSizeLimit = kLimit});
    EXPECT_EQ(limited.status, kInfoWriteFailed) << "-1: ended by a signal";
    EXPECT_NE(
        limited.err.find(std::string(": cannot write to standard output: ") + std::strerror(EFBIG) + "\n"),
        std::string::npos)
        << limited.err;
  }
}

// tolvar takes its options anywhere, so --help and --version too: the first
// one counts, whatever else is on the line.
TEST(ProgramInfo, TolvarAnswersTheFirstOfThemAmongItsOtherArguments) {
  TempFolder folder;
  const ProgramRun run = runProgram({TOLVAR_PROGRAM_TOLVAR, "-s", "--version", "-Etxt", "--help"},
                                    folder.path(), {.input = "/dev/null"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, std::string("tolvar (tolvar) ") + TOLVAR_EXPECTED_VERSION + "\n");
}

TEST(ManualPages, RenderWithoutWarnings) {
  if (std::string(TOLVAR_GROFF).empty()) GTEST_SKIP() << "groff is not installed (Debian: groff-base)";
  TempFolder folder;
  for (const char* page : {"tolvar.1", "tolvar-index.1", "tolvar-install.1"}) {
    SCOPED_TRACE(page);
    const std::string path = std::string(TOLVAR_MAN_FOLDER) + "/" + page;
    const ProgramRun check = runProgram({TOLVAR_GROFF, "-man", "-Tutf8", "-ww", "-z", path}, folder.path());
    EXPECT_EQ(check.status, 0);
    EXPECT_EQ(check.err, "") << "groff warns";
    // The page itself, not an empty render: its name and every section.
    const ProgramRun text =
        runProgram({TOLVAR_GROFF, "-man", "-Tutf8", "-ww", "-P-cbou", path}, folder.path());
    EXPECT_EQ(text.status, 0);
    for (const char* section : {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "FILES", "EXIT STATUS",
                                "ENVIRONMENT", "SEE ALSO", "--help", "--version"})
      EXPECT_NE(text.out.find(section), std::string::npos) << section;
  }
}

}  // namespace
}  // namespace tolvar
