// findOnPath: the folders of PATH in order, the current folder for an empty
// entry, only executable files, and the folders searched when PATH is unset.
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

}  // namespace
}  // namespace tolvar
