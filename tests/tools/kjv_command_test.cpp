// tolvar-index kjv: the conversion of `bible -l0` output into verse lines,
// compared line for line with tools/kjv-verses.sh on a sample typed here;
// the real program with stand-ins for Debian's `bible` (missing, failing,
// killed, printing nothing, printing two books) and with folders that hold
// a data set or a help file already; and on the real King James text the
// same data set, byte for byte, as the build through kjv-verses.sh makes.
#include "tools/index/kjv_command.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "core/program_path.h"
#include "tests/fixtures/fixtures.h"

namespace tolvar {
namespace {

using testing::fakeSpooler;
using testing::kjvDataDir;
using testing::namesIn;
using testing::ProgramRun;
using testing::readFile;
using testing::runProgram;
using testing::ScopedPath;
using testing::TempFolder;
using testing::writeFile;

std::vector<std::uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

// What the awk script makes of text: its lines, and whether it succeeded.
std::vector<std::string> viaScript(const std::string& text, bool& ok) {
  TempFolder folder;
  writeFile("in.txt", text);
  const ProgramRun run =
      runProgram({"/bin/bash", TOLVAR_KJV_VERSES_SCRIPT}, folder.path(), {.input = "in.txt"});
  ok = run.status == 0;
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = run.out.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(run.out.substr(start, end - start));
  return lines;
}

TEST(KjvConversion, MakesTheLinesThatKjvVersesShMakes) {
  // Headings of new books and of new chapters of a book, names with digits
  // and spaces, blanks and carriage returns at line ends, verses led by
  // tabs, and lines that are neither: a heading without a number, one ending
  // in a carriage return, a number after a tab, a verse number without text
  // after it, and a verse with nothing after its space.
  const std::string sample =
      "\n"
      "Genesis 1\n"
      "\n"
      "  1 In the beginning God created the heaven and the earth.\n"
      "  2 And the earth was without form, and void.  \t\r\n"
      "Genesis 2 \t\n"
      "\t3 Thus the heavens and the earth were finished.\n"
      "  4\tnot a verse: a tab after the number\n"
      "  5\n"
      "  6 \n"
      "Genesis\n"
      "Genesis 3\r\n"
      "  7 still chapter 2: the heading above ends in a carriage return\n"
      "1 Samuel 1\n"
      "  1 Now there was a certain man of Ramathaimzophim.\n"
      "Song of  Solomon  12\n"
      "   12 A garden inclosed is my sister, my spouse;\n"
      "Genesis 4\n"
      "  1 a book again: the name changed\n"
      "x1 2\n"
      "  9 the last line has no line feed";
  std::vector<std::string> lines;
  std::string error;
  ASSERT_TRUE(convertBibleText(sample, lines, error)) << error;
  bool scriptOk = false;
  const std::vector<std::string> expected = viaScript(sample, scriptOk);
  ASSERT_TRUE(scriptOk);
  EXPECT_EQ(lines, expected);
  // The form itself, for a few of them.
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[0], "Gen 1:1 In the beginning God created the heaven and the earth.");
  EXPECT_EQ(lines[1], "Gen 1:2 And the earth was without form, and void.");
  EXPECT_EQ(lines[2], "Gen 2:3 Thus the heavens and the earth were finished.");
  EXPECT_EQ(lines[3], "Gen 2:6 ");
  EXPECT_EQ(lines[5], "Ex 1:1 Now there was a certain man of Ramathaimzophim.");
  EXPECT_EQ(lines.back(), "Deu 2:9 the last line has no line feed");
}

TEST(KjvConversion, RefusesVersesOutsideTheBooksAsTheScriptDoes) {
  std::string beyond;
  for (int book = 1; book <= 67; ++book) beyond += "Book" + std::to_string(book) + " 1\n  1 Text.\n";
  struct Case {
    const char* what;
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {"a verse before the first heading", "\n  1 In the beginning\nGenesis 1\n",
       "line 2: a verse outside a book"},
      {"a verse of a 67th book", beyond, "line 134: a verse outside a book"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> lines;
    std::string error;
    EXPECT_FALSE(convertBibleText(c.text, lines, error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    bool scriptOk = true;
    viaScript(c.text, scriptOk);
    EXPECT_FALSE(scriptOk) << "the script accepts it";
  }
}

// `bible -l0 ge1:1-re22:21` as Debian's bible-kjv prints it, for two books;
// the stand-in also notes that it ran.
constexpr const char* kTwoBooks =
    "printf 'ran\\n' > \"$0.ran\"\n"
    "printf '\\nGenesis 1\\n\\n  1 In the beginning God created the heaven and the earth.\\n'\n"
    "printf '\\nExodus 1\\n\\n  1 Now these are the names of the children of Israel.\\n'\n";

struct Stand {
  const char* what;
  const char* bible;  // the stand-in's script; nullptr: no bible on PATH
  int status;
  const char* message;
};

TEST(KjvCommand, SaysWhatIsWrongWithTheBibleProgramAndMakesNothing) {
  const Stand stands[] = {
      {"no bible program", nullptr, kKjvFailed, "install the package bible-kjv"},
      {"bible fails", "printf 'no text\\n' >&2; exit 3", kKjvFailed,
       "bible (Debian package bible-kjv) failed with exit status 3"},
      {"bible is killed", "kill -9 $$", kKjvFailed, "bible (Debian package bible-kjv) was ended by signal 9"},
      {"bible prints no verses", "printf 'Bad Book\\n' >&2", kKjvFailed,
       "bible (bible-kjv) printed no verses"},
      {"bible prints a verse before any heading", "printf '  1 In the beginning\\n'", kKjvFailed,
       "line 1: a verse outside a book"},
  };
  for (const Stand& s : stands) {
    SCOPED_TRACE(s.what);
    TempFolder folder;
    const std::string bin =
        s.bible != nullptr ? fakeSpooler(folder.path(), "bible", s.bible) : folder.file("empty");
    mkdir(bin.c_str(), 0755);
    const ScopedPath path(bin);
    const ProgramRun run = runProgram({TOLVAR_INDEX_PROGRAM, "kjv", "data"}, folder.path());
    EXPECT_EQ(run.status, s.status);
    EXPECT_NE(run.err.find(s.message), std::string::npos) << run.err;
    EXPECT_EQ(readFile(folder.file("data/bible.ind")).size(), 0u) << "a data set was made";
  }
}

TEST(KjvCommand, MakesTheDataSetWithTheHelpFileAndLeavesAFolderWithADataSetAlone) {
  TempFolder folder;
  const ScopedPath path(fakeSpooler(folder.path(), "bible", kTwoBooks));
  const std::string sharedHelp = findSharedFile("marnoth.hlp", TOLVAR_INDEX_PROGRAM);
  ASSERT_FALSE(sharedHelp.empty()) << "the build has no share/marnoth.hlp";

  // A new folder: the data set and the build's help file.
  ProgramRun run = runProgram({TOLVAR_INDEX_PROGRAM, "kjv", "new"}, folder.path());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("made the King James data set in new (2 verses)"), std::string::npos) << run.err;
  EXPECT_EQ(readFile(folder.file("new/marnoth.hlp")), readFile(sharedHelp));
  const ProgramRun search = runProgram({TOLVAR_INDEX_PROGRAM, "search", "new", "names"}, folder.path());
  EXPECT_EQ(search.out, "Exodus 1:1 Now these are the names of the children of Israel.\n");

  // A folder with a data set and notes: refused before bible runs, nothing changed.
  writeFile(folder.file("new/tolvar.dat"), std::string_view("my notes"));
  std::remove(folder.file("bin/bible.ran").c_str());
  const std::vector<std::string> before = namesIn(folder.file("new"));
  const std::vector<std::uint8_t> index = readFile(folder.file("new/bible.ind"));
  run = runProgram({TOLVAR_INDEX_PROGRAM, "kjv", "new"}, folder.path());
  EXPECT_EQ(run.status, kKjvFailed);
  EXPECT_NE(run.err.find("new already holds a data set (bible.ind)"), std::string::npos) << run.err;
  EXPECT_EQ(readFile(folder.file("bin/bible.ran")).size(), 0u) << "bible was run";
  EXPECT_EQ(namesIn(folder.file("new")), before);
  EXPECT_EQ(readFile(folder.file("new/bible.ind")), index);
  EXPECT_EQ(readFile(folder.file("new/tolvar.dat")), bytesOf("my notes"));

  // A folder with notes and a help file of its own, but no data set: both kept.
  mkdir(folder.file("mine").c_str(), 0755);
  writeFile(folder.file("mine/marnoth.hlp"), std::string_view("my help"));
  writeFile(folder.file("mine/tolvar.dat"), std::string_view("my notes"));
  run = runProgram({TOLVAR_INDEX_PROGRAM, "kjv", "mine"}, folder.path());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_FALSE(readFile(folder.file("mine/bible.ind")).empty());
  EXPECT_EQ(readFile(folder.file("mine/marnoth.hlp")), bytesOf("my help"));
  EXPECT_EQ(readFile(folder.file("mine/tolvar.dat")), bytesOf("my notes"));

  // A tolvar-index with no share folder beside it: a warning, the data set made.
  mkdir(folder.file("lone").c_str(), 0755);
  const std::vector<std::uint8_t> program = readFile(TOLVAR_INDEX_PROGRAM);
  writeFile(folder.file("lone/tolvar-index"), program);
  chmod(folder.file("lone/tolvar-index").c_str(), 0755);
  run = runProgram({folder.file("lone/tolvar-index"), "kjv", "helpless"}, folder.path());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("warning: no help file"), std::string::npos) << run.err;
  EXPECT_FALSE(readFile(folder.file("helpless/bible.ind")).empty());
  EXPECT_EQ(readFile(folder.file("helpless/marnoth.hlp")).size(), 0u);
}

// On Debian's real text: the same data set as tools/make-data.sh makes
// through kjv-verses.sh and tolvar-index build (the tests' King James set).
TEST(KjvCommand, MakesTheSameDataSetAsTheScriptsOnTheRealText) {
  TOLVAR_REQUIRE_KJV();
  if (findOnPath(kBibleProgram).empty()) GTEST_SKIP() << "bible-kjv is not installed";
  TempFolder folder;
  const ProgramRun run = runProgram({TOLVAR_INDEX_PROGRAM, "kjv", "kjv"}, folder.path());
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> made = namesIn(folder.file("kjv"));
  ASSERT_GE(made.size(), 68u);  // bible.ind, 66 book files, the help file
  for (const std::string& name : made) {
    SCOPED_TRACE(name);
    const std::string reference =
        name == "marnoth.hlp" ? findSharedFile(name, TOLVAR_INDEX_PROGRAM) : kjvDataDir() + "/" + name;
    const std::vector<std::uint8_t> expected = readFile(reference);
    ASSERT_FALSE(expected.empty()) << reference;
    EXPECT_TRUE(readFile(folder.file("kjv/" + name)) == expected) << "differs from " << reference;
  }
}

}  // namespace
}  // namespace tolvar
