// The two checks that keep the layers to their links, run as programs on
// inputs made here: tools/check-includes.sh on small trees with relative
// includes planted in them, and check-library-links on a small list of
// library links and Layers table that each case puts out of step.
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
  // The path in the tree has to be relative: with operator/, an absolute right side would replace
  // the folder, and the file would land outside the temporary tree.
  const std::filesystem::path file = std::filesystem::path(folder) / path;
  // Folders that already exist are no error here, so a case may put two files in one folder, as
  // the last include case does with out/. Some other failure throws and ends the test.
  std::filesystem::create_directories(file.parent_path());
  writeFile(file.string(), text);
}

// ---- Includes with ".." in their path ----

struct IncludeCase {
  const char* name;
  // The line breaks in a text matter, because the expected offences count lines from 1.
  std::vector<std::pair<std::string, std::string>> files;  // path in the tree, text
  // True expects exit status 1 and the offences on standard error; false expects status 0 and the
  // "none with" message on standard output.
  bool rejected;
  // Each entry is the rest of a reported line after its indent. The include is given from its # to
  // the end of the path: "  #  include \"search/../shell/shell.h\"  // after the path" is expected
  // as "#  include \"search/../shell/shell.h\"", with the inner blanks kept and the remark cut.
  // Leave it empty where rejected is false, as it is not read then.
  std::vector<std::string> named;  // the offences the check must name, file:line: include
};

// The rejected cases vary how an include can be spelled: quotes or angles, blanks around the #, a
// backslash as separator, include_next, and the ".." first or further in. The accepted ones guard
// against matching too much: a name such as "x../y..h" has no part that is exactly "..". In the
// last case out/ holds a bad header and is to be passed over because of its CMakeCache.txt, since
// its name does not begin with build.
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
    // A new folder for each case, so that files planted by one case cannot count in the next.
    TempFolder folder;
    const std::string tree = folder.file("tree");
    // This source goes into each tree beside the planted files. Its includes are in order, so an
    // accepted tree has at least one file to look at, and a rejected one shows that the script
    // does not name files without an offence.
    writeTreeFile(tree, "core/clean.cpp", "#include \"core/verse_ref.h\"\n#include <string>\n");
    for (const auto& [path, text] : c.files) writeTreeFile(tree, path, text);
    const ProgramRun run = runProgram({"/bin/bash", TOLVAR_CHECK_INCLUDES, tree}, folder.path());
    if (!c.rejected) {
      EXPECT_EQ(run.status, 0) << run.err;
      // Status 0 alone would also come from a script that stopped early without looking; the
      // message shows that it reached its verdict.
      EXPECT_NE(run.out.find("none with \"..\""), std::string::npos) << run.out;
      continue;
    }
    EXPECT_EQ(run.status, 1) << run.out;
    for (const std::string& offence : c.named) {
      // The two blanks before and the line break after pin the whole reported line. A path given
      // with the temporary folder in front, or a remark left behind the include, would not match.
      EXPECT_NE(run.err.find("  " + offence + "\n"), std::string::npos) << offence << " in:\n" << run.err;
    }
    EXPECT_EQ(run.err.find("clean.cpp"), std::string::npos) << run.err;
  }
}

// ---- Library links against the Layers table ----

constexpr const char* kTable =
    "# Architecture\n"
    "\n"
    "## Layers\n"
    "\n"
    "Each folder is one layer.\n"
    "\n"
    "| folder | library / programs | what it is | links |\n"
    "|---|---|---|---|\n"
    "| `core/` | `tolvar_core` | the data | - |\n"
    "| `ui/` | `tolvar_ui` | the toolkit | - |\n"
    "| `search/` | `tolvar_search` + `tolvar-find` | the search | `core`, `ui` (its item lists) |\n"
    "| `userdb/` | `tolvar_userdb` | the notes | `core`; private: `search` (its verse items), nlohmann_json "
    "|\n"
    "| `tests/<layer>/` | one test program each | the tests | the layer under test and below |\n"
    "\n"
    "## Conventions\n"
    "\n"
    "| folder | library / programs | what it is | links |\n"
    "|---|---|---|---|\n"
    "| `other/` | `tolvar_core` | not read, being under another heading | every layer |\n";

// Agrees with kTable as it stands, so a case differs just by its own edits. A link in the second
// field that is not in the third is PRIVATE: tolvar_userdb has tolvar_search and
// nlohmann_json::nlohmann_json there, which are the two names its row gives after "private:". The
// four lines below the # line are the "4 libraries" of the success message.
constexpr const char* kLinks =
    "# library|its direct links|its PUBLIC links\n"
    "tolvar_core||\n"
    "tolvar_ui||\n"
    "tolvar_search|tolvar_core tolvar_ui|tolvar_core tolvar_ui\n"
    "tolvar_userdb|tolvar_core tolvar_search nlohmann_json::nlohmann_json|tolvar_core\n";

enum class Input { links, table };

// One replacement in one of the two inputs. Edits of a case are applied in order, each to the
// result of those before it.
struct Edit {
  Input input;
  // Must occur exactly once in the chosen text, or edited() fails the test. The header row stands
  // twice in kTable, so the case without a links column takes in the start of the `core/` row to
  // make its match unique.
  std::string from;
  std::string to;
};

struct LinkCase {
  const char* name;
  std::vector<Edit> edits;
  int status;
  std::string message;  // on standard error, or on standard output for status 0
  // Not read when status is 0. One edit can give more than one difference: replacing a links
  // column by prose counts 5.
  int differences;      // how many the summary counts
};

const LinkCase kLinkCases[] = {
    {"the two as they are", {}, 0, "Links: 4 libraries as the Layers table of architecture.md says", 0},
    {"a cycle that the table has too",
     {{Input::links, "tolvar_search|tolvar_core tolvar_ui|",
       "tolvar_search|tolvar_core tolvar_ui tolvar_userdb|"},
      {Input::table, "`ui` (its item lists) |", "`ui` (its item lists); private: `userdb` |"}},
     1,
     "links.txt: a cycle among the libraries: tolvar_search -> tolvar_userdb -> tolvar_search\n",
     1},
    {"a link that the table does not have",
     {{Input::links, "tolvar_ui||", "tolvar_ui|tolvar_core|"}},
     1,
     "architecture.md:10: tolvar_ui links tolvar_core PRIVATE, which its links column does not name (`core` "
     "after private:)\n",
     1},
    {"a link that the table has and the build lacks",
     {{Input::links, "tolvar_search|tolvar_core tolvar_ui|tolvar_core tolvar_ui",
       "tolvar_search|tolvar_core|tolvar_core"}},
     1,
     "architecture.md:11: the links column of tolvar_search names `ui` (tolvar_ui), which tolvar_search does "
     "not "
     "link\n",
     1},
    {"a library without a row",
     {{Input::links, "tolvar_ui||\n", "tolvar_ui||\ntolvar_notes|tolvar_core|tolvar_core\n"}},
     1,
     "architecture.md: tolvar_notes, a static library of the build, has no row in the Layers table",
     1},
    {"a PUBLIC link that the table names after private:",
     {{Input::links, "nlohmann_json::nlohmann_json|tolvar_core",
       "nlohmann_json::nlohmann_json|tolvar_core tolvar_search"}},
     1,
     "tolvar_userdb links tolvar_search PUBLIC, but its links column names `search` among the PRIVATE "
     "links\n",
     1},
    {"an outside library on the wrong side",
     {{Input::table, "private: `search` (its verse items), nlohmann_json",
       "nlohmann_json; private: `search`"}},
     1,
     "tolvar_userdb links nlohmann_json::nlohmann_json PRIVATE, but its links column names nlohmann_json "
     "among the "
     "PUBLIC links\n",
     1},
    {"an outside library that the build does not link",
     {{Input::table, "nlohmann_json |", "nlohmann_json, boost |"}},
     1,
     "the links column of tolvar_userdb names \"boost\", which is neither a folder in backticks nor an "
     "outside "
     "library that tolvar_userdb links\n",
     1},
    {"an outside library given by its path, whose side is not known",
     {{Input::links, "tolvar_ui||",
       "tolvar_ui|/usr/lib/x86_64-linux-gnu/libncursesw.so.6|/usr/lib/x86_64-linux-gnu/libncursesw.so.6"},
      {Input::table, "| the toolkit | - |", "| the toolkit | private: ncursesw |"}},
     0,
     "Links: 4 libraries",
     0},
    {"prose in a library's links column",
     {{Input::table, "`core`; private: `search` (its verse items), nlohmann_json", "every layer below"}},
     1,
     "names \"every\", which is neither a folder in backticks nor an outside library that tolvar_userdb "
     "links\n",
     5},
    {"a folder that is no library's",
     {{Input::table, "`core`; private:", "`core`, `notes`; private:"}},
     1,
     "the links column of tolvar_userdb names `notes`, which is not the folder of any library's row\n",
     1},
    {"a library with two rows",
     {{Input::table, "| `tests/<layer>/`",
       "| `userdb2/` | `tolvar_userdb` | again | `core` |\n| `tests/<layer>/`"}},
     1,
     "architecture.md:13: tolvar_userdb has a second row (the first is on line 12)\n",
     1},
    {"a remark left open",
     {{Input::table, "(its item lists) |", "(its item lists |"}},
     1,
     "the links column of tolvar_search is not in the form this check reads: a \"(\" without its \")\"\n",
     1},
    {"the table under another heading",
     {{Input::table, "## Layers\n", "## Layers\n\nNo table here.\n\n## Folders\n"}},
     1,
     "architecture.md: no table under \"## Layers\"\n",
     1},
    {"no links column",
     {{Input::table, "| what it is | links |\n|---|---|---|---|\n| `core/`",
       "| what it is | uses |\n|---|---|---|---|\n| `core/`"}},
     1,
     "architecture.md:7: the Layers table has no \"links\" column",
     1},
};

// text with its one occurrence of from replaced by to; fails the test when
// from is not there once.
std::string edited(std::string text, const Edit& edit) {
  const auto at = text.find(edit.from);
  EXPECT_NE(at, std::string::npos) << edit.from;
  // EXPECT_NE records the failure but does not return, and replace() would throw on npos.
  if (at == std::string::npos) return text;
  // Searching from at + 1 finds a second occurrence even if it overlaps the first. Without this
  // check an edit could change a different row from the one meant.
  EXPECT_EQ(text.find(edit.from, at + 1), std::string::npos) << edit.from;
  return text.replace(at, edit.from.size(), edit.to);
}

TEST(LibraryLinks, FailsOnEveryDifferenceFromTheTableAndOnCycles) {
  for (const LinkCase& c : kLinkCases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    // Fresh copies for each case, so edits do not add up from case to case.
    std::string links = kLinks;
    std::string table = kTable;
    for (const Edit& edit : c.edits) {
      // A reference, so that the assignment below changes links or table itself; with a copy the
      // edit would be lost and the program would see the two in step.
      std::string& text = edit.input == Input::links ? links : table;
      text = edited(text, edit);
    }
    // The relative names have to end up in folder.path(), because the program is started there and
    // is given the same names. Its messages repeat them, which is why the expected texts begin
    // with "links.txt:" or "architecture.md:".
    writeFile("links.txt", links);
    writeFile("architecture.md", table);
    const ProgramRun run =
        runProgram({TOLVAR_CHECK_LIBRARY_LINKS, "links.txt", "architecture.md"}, folder.path());
    EXPECT_EQ(run.status, c.status) << run.out << run.err;
    // The verdict goes to standard output on success and to standard error on a difference.
    const std::string& said = c.status == 0 ? run.out : run.err;
    EXPECT_NE(said.find(c.message), std::string::npos) << said;
    if (c.status != 0) {
      // The count catches extra reports that the search for one message would let pass. It reads
      // "1 difference between" or, for the prose case, "5 differences between".
      std::string summary = std::to_string(c.differences);
      summary.append(c.differences == 1 ? " difference between" : " differences between");
      EXPECT_NE(run.err.find(summary), std::string::npos) << run.err;
    }
  }
}

// Status 2 sets input that cannot be used apart from status 1, which means that the two were
// compared and differ.
TEST(LibraryLinks, SaysWhichFileItCannotReadOrWhichLineItCannotTake) {
  TempFolder folder;
  // The table is present and well formed in both runs, so the links file alone can cause the
  // error.
  writeFile("architecture.md", kTable);
  ProgramRun run = runProgram({TOLVAR_CHECK_LIBRARY_LINKS, "missing.txt", "architecture.md"}, folder.path());
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("cannot read missing.txt: No such file or directory"), std::string::npos) << run.err;

  writeFile("links.txt", "tolvar_core||\ntolvar_ui tolvar_core\n");
  run = runProgram({TOLVAR_CHECK_LIBRARY_LINKS, "links.txt", "architecture.md"}, folder.path());
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("links.txt:2: expected library|its links|its PUBLIC links"), std::string::npos)
      << run.err;
}

}  // namespace
}  // namespace tolvar
