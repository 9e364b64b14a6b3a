// The help texts of the program (help/texts/help.txt): they compile, hold
// every topic the program asks for, fit beside the topic list, carry the
// program's own table of book abbreviations, and F1 at the reference prompt
// shows "Book Names".
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "core/verse_ref.h"
#include "help/help_file.h"
#include "quickkeys/quick_key_reader.h"
#include "tests/support/screen_harness.h"
#include "tools/helpc/help_compiler.h"
#include "ui/dialogs.h"
#include "ui/screen.h"

namespace tolvar {
namespace {

using test::ScreenHarness;
using test::ScreenImage;

CompiledHelp compileProgramHelp() {
  std::ifstream in(TOLVAR_HELP_SOURCE, std::ios::binary);
  const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  CompiledHelp help;
  std::string error;
  EXPECT_FALSE(source.empty()) << TOLVAR_HELP_SOURCE;
  EXPECT_TRUE(compileHelp(source, help, error)) << error;
  return help;
}

const CompiledHelpTopic* topicNamed(const CompiledHelp& help, const std::string& name) {
  for (const auto& topic : help.topics)
    if (topic.name == name) return &topic;
  return nullptr;
}

TEST(HelpTexts, HoldEveryTopicTheProgramAsksFor) {
  const CompiledHelp help = compileProgramHelp();
  for (const char* name : {"General", "Bookmarks", "Complex Search", "Output of verses", "Data Mode",
                           "Macros", "Quick Search", "Book Names"})
    EXPECT_NE(topicNamed(help, name), nullptr) << name;
  // The whole topic list fits its window without scrolling.
  EXPECT_LE(static_cast<int>(help.topics.size()), 20);
}

// One entry of the book table: an abbreviation ("1Sam"), one to four
// spaces, and the book's name ("1 Samuel", "Song of Solomon").
struct BookEntry {
  std::string abbreviation, name;
};

bool isUpper(const std::string& s, std::size_t i) { return i < s.size() && s[i] >= 'A' && s[i] <= 'Z'; }
bool isLower(const std::string& s, std::size_t i) { return i < s.size() && s[i] >= 'a' && s[i] <= 'z'; }
bool isBookDigit(const std::string& s, std::size_t i) { return i < s.size() && s[i] >= '1' && s[i] <= '3'; }

// A capital followed by small letters from i on: the index after it, or i.
std::size_t capitalisedWord(const std::string& s, std::size_t i) {
  if (!isUpper(s, i) || !isLower(s, i + 1)) return i;
  for (++i; isLower(s, i);) ++i;
  return i;
}

// Reads an entry that starts at `at` and moves `at` past it; false (and
// `at` unchanged) when none starts there.
bool readBookEntry(const std::string& row, std::size_t& at, BookEntry& entry) {
  std::size_t i = isBookDigit(row, at) ? at + 1 : at;
  std::size_t end = capitalisedWord(row, i);
  if (end == i) return false;
  entry.abbreviation = row.substr(at, end - at);
  i = end;
  int spaces = 0;
  while (i < row.size() && row[i] == ' ' && spaces < 5) ++i, ++spaces;
  if (spaces < 1 || spaces > 4) return false;
  const std::size_t nameStart = i;
  if (isBookDigit(row, i) && i + 1 < row.size() && row[i + 1] == ' ') i += 2;
  end = capitalisedWord(row, i);
  if (end == i) return false;
  i = end;
  if (row.compare(i, 4, " of ") == 0 && capitalisedWord(row, i + 4) != i + 4) i = capitalisedWord(row, i + 4);
  entry.name = row.substr(nameStart, i - nameStart);
  at = i;
  return true;
}

TEST(HelpTexts, BookTableMatchesTheProgramsAbbreviations) {
  const CompiledHelp help = compileProgramHelp();
  std::map<std::string, std::string> shown;  // abbreviation -> full name
  for (const char* name : {"Book Names", "Book Names NT"}) {
    const CompiledHelpTopic* topic = topicNamed(help, name);
    ASSERT_NE(topic, nullptr) << name;
    for (const std::string& row : topic->rows) {
      if (row.size() < 4 || row.find("  ") == std::string::npos || row.find(',') != std::string::npos ||
          row.find('(') != std::string::npos || row.find(':') != std::string::npos)
        continue;
      for (std::size_t at = 0; at < row.size();) {
        BookEntry entry;
        if (readBookEntry(row, at, entry))
          shown[entry.abbreviation] = entry.name;
        else
          ++at;
      }
    }
  }
  EXPECT_EQ(shown.size(), 66u);
  for (int book = 1; book <= 66; ++book) {
    const std::string abbreviation = bookAbbreviations[book - 1];
    ASSERT_TRUE(shown.count(abbreviation)) << abbreviation;
    EXPECT_EQ(shown[abbreviation], bookName(book)) << abbreviation;
  }
}

TEST(HelpTexts, F1AtTheReferencePromptShowsBookNames) {
  ScreenHarness h;
  const CompiledHelp compiled = compileProgramHelp();
  const auto bytes = helpFileBytes(compiled);
  h.writeFile(kHelpFileName, std::string(bytes.begin(), bytes.end()));
  QuickKeyReader reader("");
  HelpFile help;
  ASSERT_TRUE(help.openHelp(kHelpFileName));
  help.installHelpHandler(reader);

  char text[30] = "";
  h.type("Gen<F1>");
  EXPECT_FALSE(h.run([&] { inputLine(reader, "Book Chapter:Verse", text, 30, "Book Names"); }));
  const ScreenImage s = h.screen();
  const int textRow = help.windowRow() + 1, textColumn = help.windowColumn() + 1;
  EXPECT_EQ(s.text(textRow, textColumn, 31), "Type a book by its abbreviation") << s.dump();
  // The topic list beside it has "Book Names" selected.
  int listRow = -1;
  for (int r = 0; r < 25; ++r)
    if (s.text(r, 2, 13) == "Book Names NT") listRow = r;
  ASSERT_GT(listRow, 0) << s.dump();
  EXPECT_EQ(s.text(listRow - 1, 2, 13), "Book Names   ");
  EXPECT_EQ(s.attributeAt(listRow - 1, 2), 0x4F);
  EXPECT_EQ(s.attributeAt(listRow, 2), 0x1F);
  EXPECT_FALSE(s.cursorVisible());

  // Esc leaves help; the prompt goes on as before.
  h.type("Gen<F1><Esc> 1:1<Enter>");
  const int level = cursorLevel();
  bool accepted = false;
  ASSERT_TRUE(h.run([&] { accepted = inputLine(reader, "Book Chapter:Verse", text, 30, "Book Names"); }));
  EXPECT_TRUE(accepted);
  EXPECT_STREQ(text, "GenGen 1:1");
  EXPECT_EQ(cursorLevel(), level);
}

TEST(HelpTexts, F1WithoutAHelpFileChangesNothing) {
  ScreenHarness h;
  QuickKeyReader reader("");
  HelpFile help;
  h.type("<Space>");
  ASSERT_TRUE(h.run([&] { help.openHelp(kHelpFileName); }));
  help.installHelpHandler(reader);
  char text[30] = "";
  h.type("a<F1>");
  EXPECT_FALSE(h.run([&] { inputLine(reader, "Book Chapter:Verse", text, 30, "Book Names"); }));
  const auto& frames = h.display().frames();
  ASSERT_GE(frames.size(), 2u);
  const ScreenImage& beforeF1 = frames[frames.size() - 2];
  const ScreenImage& afterF1 = frames.back();
  for (int r = 0; r < 25; ++r) EXPECT_EQ(afterF1.rowBytes(r), beforeF1.rowBytes(r)) << r;
}

}  // namespace
}  // namespace tolvar
