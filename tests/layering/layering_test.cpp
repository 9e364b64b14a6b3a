// The checks that keep the layers to their links, run as programs on inputs
// made here: tools/check-includes.sh on small trees with relative includes
// planted in them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/fixtures/fixtures.h"

namespace tolvar {
namespace {

using testing::ProgramRun;
using testing::runProgram;
using testing::TempFolder;
using testing::writeFile;

// Writes text into folder/path, making the folders on the way.
void writeTreeFile(const std::string& folder, const std::string& path, const std::string& text) {
  const std::filesystem::path file = std::filesystem::path(folder) / path;
  std::filesystem::create_directories(file.parent_path());
  writeFile(file.string(), text);
}

// ---- Includes with ".." in their path ----

struct IncludeCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> files;  // path in the tree, text
  bool rejected;
  std::vector<std::string> named;  // the offences the check must name, file:line: include
};

const IncludeCase kIncludeCases[] = {
    {"an upward include in core",
     {{"core/planted.cpp", "// A core source.\n#include \"../userdb/store_journal.h\"\n"}},
     true,
     {"core/planted.cpp:2: #include \"../userdb/store_journal.h\""}},
    {"an angle include in a header and a '..' further in",
     {{"ui/screen.h", "#pragma once\n#include <../core/verse_ref.h>\n"},
      {"search/deep/a.cpp", "  #  include \"search/../shell/shell.h\"  // after the path\n"}},
     true,
     {"ui/screen.h:2: #include <../core/verse_ref.h>",
      "search/deep/a.cpp:1: #  include \"search/../shell/shell.h\""}},
    {"a backslash before the '..' part and include_next",
     {{"help/a.h", "#include \"help\\..\\shell.h\"\n#include_next \"../b.h\"\n"}},
     true,
     {"help/a.h:1: #include \"help\\..\\shell.h\"", "help/a.h:2: #include_next \"../b.h\""}},
    {"names that only hold dots, and '..' outside includes",
     {{"core/dots.cpp",
       "#include \"..hidden.h\"\n#include \"x../y..h\"\n// #include \"../commented.h\"\n"
       "const char* kUp = \"../data\";\n"}},
     false,
     {}},
    {"build folders, .git and files that are not C++",
     {{"build-rel/include-roots/x.cpp", "#include \"../core/a.h\"\n"},
      {"out/CMakeCache.txt", "# a build folder by another name\n"},
      {"out/generated.h", "#include \"../core/a.h\"\n"},
      {".git/hooks/x.h", "#include \"../core/a.h\"\n"},
      {"docs/notes.md", "#include \"../core/a.h\"\n"}},
     false,
     {}},
};

TEST(IncludePaths, RejectsEveryIncludeThatLeavesItsFolderAndNamesIt) {
  for (const IncludeCase& c : kIncludeCases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::string tree = folder.file("tree");
    writeTreeFile(tree, "core/clean.cpp", "#include \"core/verse_ref.h\"\n#include <string>\n");
    for (const auto& [path, text] : c.files) writeTreeFile(tree, path, text);
    const ProgramRun run = runProgram({"/bin/bash", TOLVAR_CHECK_INCLUDES, tree}, folder.path());
    if (!c.rejected) {
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_NE(run.out.find("none with \"..\""), std::string::npos) << run.out;
      continue;
    }
    EXPECT_EQ(run.status, 1) << run.out;
    for (const std::string& offence : c.named) {
      EXPECT_NE(run.err.find("  " + offence + "\n"), std::string::npos) << offence << " in:\n" << run.err;
    }
    EXPECT_EQ(run.err.find("clean.cpp"), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace tolvar
