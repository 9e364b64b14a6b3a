// findOnPath: the folders of PATH in order, the current folder for an empty
// entry, only executable files, and the folders searched when PATH is unset.
// findDataFile: the current folder first, then the installed share folder of
// the program, then a build tree's share folder.
#include "core/program_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <string>

#include "tests/fixtures/fixtures.h"

namespace tolvar {
namespace {

using testing::ScopedPath;
using testing::TempFolder;
using testing::writeFile;

TEST(FindOnPath, TakesTheFirstExecutableInTheFoldersOfPath) {
  TempFolder folder;
  const std::string a = folder.file("a"), b = folder.file("b"), c = folder.file("c");
  for (const std::string& dir : {a, b, c}) mkdir(dir.c_str(), 0755);
  // a's tool cannot be run; b's and c's can; "here" is in the current folder.
  for (const std::string& program : {a + "/tool", b + "/tool", c + "/tool", folder.file("here")}) {
    writeFile(program, std::string_view("#!/bin/sh\n"));
    chmod(program.c_str(), program == a + "/tool" ? 0644 : 0755);
  }
  struct Case {
    const char* what;
    std::optional<std::string> path;  // nullopt: PATH not set
    const char* name;
    std::string whenUnset;
    std::string expected;
  };
  const std::string abc = a + ":" + b + ":" + c;
  const Case cases[] = {
      {"the first folder with an executable one", abc, "tool", "", b + "/tool"},
      {"a later folder", a + ":" + c, "tool", "", c + "/tool"},
      {"in no folder", abc, "missing", "", ""},
      {"an empty entry is the current folder", a + "::" + b, "here", "", "./here"},
      {"an empty PATH is the current folder", "", "here", "", "./here"},
      {"PATH not set: nothing is searched", std::nullopt, "here", "", ""},
      {"PATH not set: the folders given instead", std::nullopt, "tool", c + ":" + b, c + "/tool"},
      {"PATH set: the folders given instead are not searched", a, "tool", c, ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    std::optional<ScopedPath> path;
    if (k.path) {
      path.emplace(*k.path);
    } else {
      path.emplace(nullptr);
    }
    EXPECT_EQ(findOnPath(k.name, k.whenUnset), k.expected);
  }
}

TEST(FindDataFile, TakesTheCurrentFolderThenTheInstalledThenTheBuildTreesShareFolder) {
  const std::string fromBin = TOLVAR_SHARED_FROM_BIN;
  if (fromBin.empty() || fromBin.front() == '/') GTEST_SKIP() << "the share folder is not under the prefix";
  TempFolder folder;
  const std::string root = folder.path() + "/";
  // An installation, a build tree, a build tree that is also an installation,
  // and a folder with a share folder that is neither.
  const auto make = [&](const std::string& path) {
    for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1))
      mkdir((root + path.substr(0, slash)).c_str(), 0755);
    writeFile(root + path, std::string_view("x"));
  };
  make("pre/bin/tolvar");
  make("pre/bin/" + fromBin + "/marnoth.hlp");
  make("build/CMakeCache.txt");
  make("build/bin/tolvar");
  make("build/share/marnoth.hlp");
  make("both/CMakeCache.txt");
  make("both/bin/" + fromBin + "/marnoth.hlp");
  make("both/share/marnoth.hlp");
  make("both/share/mono.pal");
  make("other/share/marnoth.hlp");
  make("colours.pal");  // in the current folder
  struct Case {
    const char* what;
    const char* name;
    std::string program;
    std::string expected;
  };
  const Case cases[] = {
      {"installed", "marnoth.hlp", root + "pre/bin/tolvar", root + "pre/bin/" + fromBin + "/marnoth.hlp"},
      {"the current folder first", "colours.pal", root + "pre/bin/tolvar", "colours.pal"},
      {"in no folder: the name", "mono.pal", root + "pre/bin/tolvar", "mono.pal"},
      {"a build tree", "marnoth.hlp", root + "build/bin/tolvar", root + "build/bin/../share/marnoth.hlp"},
      {"installed before the build tree", "marnoth.hlp", root + "both/bin/tolvar",
       root + "both/bin/" + fromBin + "/marnoth.hlp"},
      {"the build tree when the installed one lacks it", "mono.pal", root + "both/bin/tolvar",
       root + "both/bin/../share/mono.pal"},
      {"share beside bin is not a build tree without its cache", "marnoth.hlp", root + "other/bin/tolvar",
       "marnoth.hlp"},
      {"a program without a folder", "marnoth.hlp", "tolvar", "marnoth.hlp"},
      {"an unknown program", "marnoth.hlp", "", "marnoth.hlp"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_EQ(findDataFile(k.name, k.program), k.expected);
  }
  EXPECT_EQ(findSharedFile("colours.pal", root + "pre/bin/tolvar"), "") << "the current folder is not shared";
}

TEST(RunningProgramPath, IsThisTestProgram) {
  const std::string path = runningProgramPath();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.substr(path.rfind('/') + 1), "tolvar_core_test");
}

}  // namespace
}  // namespace tolvar
