// cmake --install into a prefix of the test's own: the programs that users
// run in bin, the help file, palettes and manual in share/tolvar and the
// manual pages in share/man/man1, nothing else; and the installed programs
// run from there and find the installed files (tolvar-index kjv copies the
// help file from the prefix's share folder).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>

#include "tests/fixtures/fixtures.h"

namespace tolvar {
namespace {

using testing::buildDataSet;
using testing::fakeSpooler;
using testing::ProgramRun;
using testing::readFile;
using testing::runProgram;
using testing::ScopedPath;
using testing::TempFolder;

// Every file below root, as paths relative to it.
std::set<std::string> filesBelow(const std::string& root) {
  std::set<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_directory()) files.insert(std::filesystem::relative(entry.path(), root).string());
  }
  return files;
}

// `bible -l0 ...` as Debian's bible-kjv prints it, for two books.
constexpr const char* kFakeBible =
    "/bin/cat <<'TEXT'\n"
    "\n"
    "Genesis 1\n"
    "\n"
    "  1 In the beginning God created the heaven and the earth.\n"
    "\n"
    "Exodus 1\n"
    "\n"
    "  1 Now these are the names of the children of Israel.\n"
    "TEXT\n";

TEST(Install, PutsTheProgramsAndFilesInThePrefixAndTheyRunFromThere) {
  TempFolder folder;
  const std::string prefix = folder.file("prefix");
  const ProgramRun install =
      runProgram({TOLVAR_CMAKE, "--install", TOLVAR_BUILD_DIR, "--prefix", prefix}, folder.path());
  ASSERT_EQ(install.status, 0) << install.out << install.err;
  const std::string bin = std::string(TOLVAR_INSTALL_BINDIR) + "/";
  const std::string share = std::string(TOLVAR_INSTALL_SHAREDIR) + "/";
  const std::string man = std::string(TOLVAR_INSTALL_MANDIR) + "/man1/";
  const std::set<std::string> expected = {
      bin + "tolvar",       bin + "tolvar-index",  bin + "tolvar-install", bin + "tolvar-view",
      bin + "tolvar-help",  share + "marnoth.hlp", share + "colours.pal",  share + "mono.pal",
      share + "manual.txt", man + "tolvar.1",      man + "tolvar-index.1", man + "tolvar-install.1"};
  EXPECT_EQ(filesBelow(prefix), expected);
  for (const char* program : {"tolvar", "tolvar-index", "tolvar-install", "tolvar-view", "tolvar-help"}) {
    struct stat info {};
    ASSERT_EQ(stat((prefix + "/" + bin + program).c_str(), &info), 0) << program;
    EXPECT_NE(info.st_mode & S_IXUSR, 0u) << program << " cannot be run";
  }
  EXPECT_EQ(readFile(prefix + "/" + share + "marnoth.hlp"),
            readFile(std::string(TOLVAR_BUILD_DIR) + "/share/marnoth.hlp"));

  // The installed programs run from the prefix: tolvar answers, tolvar-index
  // searches a data set.
  const ProgramRun version = runProgram({prefix + "/" + bin + "tolvar", "--version"}, folder.path());
  EXPECT_EQ(version.status, 0) << version.err;
  EXPECT_EQ(version.out, std::string("tolvar (tolvar) ") + TOLVAR_EXPECTED_VERSION + "\n");
  ASSERT_TRUE(buildDataSet({"Gen 1:1 In the beginning God created the heaven and the earth."}, "data"));
  const ProgramRun search =
      runProgram({prefix + "/" + bin + "tolvar-index", "search", "data", "beginning"}, folder.path());
  EXPECT_EQ(search.status, 0) << search.err;
  EXPECT_EQ(search.out, "Genesis 1:1 In the beginning God created the heaven and the earth.\n");

  // tolvar-index kjv from the prefix copies the prefix's help file.
  const std::string fakeBin = fakeSpooler(folder.path(), "bible", kFakeBible);
  const ScopedPath path(fakeBin);
  const ProgramRun kjv = runProgram({prefix + "/" + bin + "tolvar-index", "kjv", "bible"}, folder.path());
  EXPECT_EQ(kjv.status, 0) << kjv.err;
  EXPECT_EQ(readFile(folder.file("bible/marnoth.hlp")), readFile(prefix + "/" + share + "marnoth.hlp"));
  EXPECT_FALSE(readFile(folder.file("bible/bible.ind")).empty());
}

}  // namespace
}  // namespace tolvar
