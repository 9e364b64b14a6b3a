// The status line, message box, yes/no question, text prompt and file-name
// prompt, driven with scripted keys.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "tests/support/screen_harness.h"
#include "ui/dialogs.h"
#include "ui/keys.h"
#include "ui/screen.h"
#include "ui/status_line.h"
#include "ui/text_window.h"

namespace tolvar {
namespace {

using test::ScreenHarness;

bool exists(const char* name) {
  struct stat st;
  return stat(name, &st) == 0;
}

// A key source that is not the keyboard, to show which one a prompt reads.
class ListSource : public KeySource {
 public:
  explicit ListSource(std::string_view script) {
    for (Key k : test::parseKeys(script)) keys.push_back(k);
  }
  Key nextKey() override {
    ++reads;
    if (keys.empty()) throw test::ScriptExhausted();
    Key k = keys.front();
    keys.pop_front();
    return k;
  }
  Key keyWaiting() override { return keys.empty() ? 0 : keys.front(); }
  std::deque<Key> keys;
  int reads = 0;
};

// ---- Status line ----------------------------------------------------------

TEST(StatusLineTest, PopShowsTheTextBelowAndTheLastPopLeavesTheRow) {
  ScreenHarness h;
  setStatus("Main menu");
  setStatus("Sub menu");
  EXPECT_EQ(h.screen().text(24, 0, 10), "Sub menu  ");
  EXPECT_EQ(h.screen().attributeAt(24, 79), 0x1F);
  setStatus(nullptr);
  EXPECT_EQ(h.screen().text(24, 0, 10), "Main menu ");
  setStatus(nullptr);
  EXPECT_EQ(h.screen().text(24, 0, 10), "Main menu ") << "an emptied stack leaves the row";
  setStatus(nullptr);  // popping an empty stack does nothing
  EXPECT_EQ(statusDepth(), 0);
  closeStatusLine();
  EXPECT_EQ(windowCount(), 0);
}

TEST(StatusLineTest, PushesBeyondTheStackAreIgnoredAndStayBalanced) {
  ScreenHarness h;
  for (int i = 0; i < kStatusStackDepth; ++i) setStatus(("Line " + std::to_string(i)).c_str());
  setStatus("Line 10");
  EXPECT_EQ(h.screen().text(24, 0, 7), "Line 9 ") << "the eleventh push is ignored";
  EXPECT_EQ(statusDepth(), kStatusStackDepth + 1);
  setStatus(nullptr);  // pops the ignored push
  EXPECT_EQ(h.screen().text(24, 0, 7), "Line 9 ");
  setStatus(nullptr);
  EXPECT_EQ(h.screen().text(24, 0, 7), "Line 8 ");
}

TEST(StatusLineTest, TextIsCopied) {
  ScreenHarness h;
  char text[16] = "Search";
  setStatus(text);
  setStatus("Other");
  std::strcpy(text, "Changed");
  setStatus(nullptr);
  EXPECT_EQ(h.screen().text(24, 0, 7), "Search ");
}

// ---- Message box ----------------------------------------------------------

TEST(MessageBoxTest, TwentyCharacterTextFillsItsRowExactly) {
  ScreenHarness h;
  pushCursor(false);
  h.type("<Esc>");
  ASSERT_TRUE(h.run([] { messageBox("12345678901234567890"); }));
  bool visibleWhileWaiting = h.display().frames().back().cursorVisible();
  const auto& shown = h.display().frames().back();
  EXPECT_EQ(shown.characterAt(10, 20), 0xC9) << "outer width 38 at column 20";
  EXPECT_EQ(shown.characterAt(10, 57), 0xBB);
  EXPECT_EQ(shown.text(11, 21, 36), "12345678901234567890 : Press any key");
  EXPECT_EQ(shown.attributeAt(11, 21), 0x4F);
  EXPECT_EQ(shown.characterAt(12, 58), 0xDB) << "shadow";
  EXPECT_FALSE(visibleWhileWaiting);
  EXPECT_TRUE(h.screen().cursorVisible()) << "the cursor state before returns";
  EXPECT_EQ(h.screen().characterAt(10, 20), 0) << "the box is gone";
  EXPECT_EQ(h.keysLeft(), 0);
}

TEST(MessageBoxTest, AnyKeyAnswersIt) {
  ScreenHarness h;
  h.type("<F5>x");
  ASSERT_TRUE(h.run([] { messageBox("Done"); }));
  EXPECT_EQ(h.keysLeft(), 1);
}

TEST(MessageBoxTest, OverlongTextIsCutToFitTheScreen) {
  ScreenHarness h;
  EXPECT_FALSE(h.run([] { messageBox(std::string(70, 'm')); }));
  auto s = h.screen();
  EXPECT_EQ(s.characterAt(10, 0), 0xC9);
  EXPECT_EQ(s.characterAt(10, 79), 0xBB);
  EXPECT_EQ(s.text(11, 1, 78), std::string(62, 'm') + " : Press any key");
}

// ---- Yes/no ---------------------------------------------------------------

struct YesNoCase {
  const char* keys;
  bool answer;
  int left;  // keys not used
};

class AskYesNoTest : public ::testing::TestWithParam<YesNoCase> {};

TEST_P(AskYesNoTest, OnlyTheScanCodesOfYAndNAnswer) {
  ScreenHarness h;
  h.type(GetParam().keys);
  bool answer = !GetParam().answer;
  ASSERT_TRUE(h.run([&] { answer = askYesNo("Delete this note"); }));
  EXPECT_EQ(answer, GetParam().answer);
  EXPECT_EQ(h.keysLeft(), GetParam().left);
}

INSTANTIATE_TEST_SUITE_P(Keys, AskYesNoTest,
                         ::testing::Values(YesNoCase{"y", true, 0}, YesNoCase{"Y", true, 0},
                                           YesNoCase{"<Ctrl-Y>", true, 0},
                                           YesNoCase{"<Alt-Y>", true, 0},
                                           YesNoCase{"<Enter><Esc>qn", false, 0},
                                           YesNoCase{"N", false, 0},
                                           YesNoCase{"<Esc>yn", true, 1}));

TEST(AskYesNoTest, BoxShowsTheQuestionWithTheCursorAfterIt) {
  ScreenHarness h;
  EXPECT_FALSE(h.run([] { askYesNo("File does not exist, create"); }));
  auto s = h.screen();
  // Width 27 + 12 = 39 at column 20; text from column 21.
  EXPECT_EQ(s.characterAt(10, 20), 0xC9);
  EXPECT_EQ(s.text(11, 21, 37), "File does not exist, create : (y/n)? ");
  EXPECT_EQ(s.characterAt(11, 58), 0xBA);
  EXPECT_TRUE(s.cursorVisible());
  EXPECT_EQ(s.cursor().row, 11);
  EXPECT_EQ(s.cursor().column, 57);
}

// ---- Input line -----------------------------------------------------------

TEST(InputLineTest, LayoutWithCaptionMarksAndCursor) {
  ScreenHarness h;
  char text[10] = "ab";
  EXPECT_FALSE(h.run([&] { inputLine(keyboard(), "Word", text, 10, nullptr); }));
  auto s = h.screen();
  // Width 4 + 10 + 4 = 18 at column 31; text from column 32.
  EXPECT_EQ(s.characterAt(10, 31), 0xC9);
  EXPECT_EQ(s.text(11, 32, 16), "Word ►ab       ◄");
  EXPECT_EQ(s.attributeAt(11, 32), 0x4F);
  EXPECT_EQ(s.characterAt(12, 31), 0xC8);
  EXPECT_EQ(s.text(12, 40, 7), "═══════") << "no help title without a topic";
  EXPECT_TRUE(s.cursorVisible());
  EXPECT_EQ(s.cursor().column, 40);
}

TEST(InputLineTest, AcceptsSizeMinusOneCharacters) {
  ScreenHarness h;
  char text[30] = "";
  h.type(std::string(30, 'k') + "<Enter>");
  bool ok = false;
  ASSERT_TRUE(h.run([&] { ok = inputLine(keyboard(), "Find", text, 30, nullptr); }));
  EXPECT_TRUE(ok);
  EXPECT_EQ(std::string(text), std::string(29, 'k'));
}

TEST(InputLineTest, BackspaceEditsAtTheEndAndDoesNothingWhenEmpty) {
  ScreenHarness h;
  char text[20] = "";
  h.type("<Backspace>ab<Backspace><Backspace><Backspace>xyz<Backspace>");
  EXPECT_FALSE(h.run([&] { inputLine(keyboard(), "Name", text, 20, nullptr); }));
  EXPECT_STREQ(text, "xy");
  int start = (80 - (4 + 20 + 4)) / 2 + 1;  // text area column
  EXPECT_EQ(h.screen().text(11, start + 6, 4), "xy  ");
}

TEST(InputLineTest, EscReturnsFalseWithTheTextSoFar) {
  ScreenHarness h;
  char text[20] = "Gen";
  h.type(" 1<Esc>");
  bool ok = true;
  ASSERT_TRUE(h.run([&] { ok = inputLine(keyboard(), "Verse", text, 20, nullptr); }));
  EXPECT_FALSE(ok);
  EXPECT_STREQ(text, "Gen 1");
  EXPECT_EQ(windowCount(), 0);
}

TEST(InputLineTest, KeysWithoutCharacterCodeAreIgnored) {
  ScreenHarness h;
  char text[20] = "";
  h.type("a<F5><Up><Alt-S>b<Enter>");
  ASSERT_TRUE(h.run([&] { inputLine(keyboard(), "X", text, 20, nullptr); }));
  EXPECT_STREQ(text, "ab");
}

TEST(InputLineTest, F1ShowsHelpForItsTopicOrForNone) {
  ScreenHarness h;
  std::vector<std::string> topics;
  setHelpHandler([&](const char* topic) { topics.push_back(topic == nullptr ? "(none)" : topic); });
  char text[20] = "";
  h.type("a<F1>b<Enter>");
  ASSERT_TRUE(h.run([&] { inputLine(keyboard(), "Word", text, 20, "Words"); }));
  h.type("<F1><Enter>");
  ASSERT_TRUE(h.run([&] { inputLine(keyboard(), "Word", text, 20, nullptr); }));
  EXPECT_STREQ(text, "ab");
  EXPECT_EQ(topics, (std::vector<std::string>{"Words", "(none)"}));
}

TEST(InputLineTest, HelpTopicPutsF1HelpOnTheFrame) {
  ScreenHarness h;
  char text[20] = "";
  EXPECT_FALSE(h.run([&] { inputLine(keyboard(), "Word", text, 20, "Words"); }));
  EXPECT_NE(h.screen().row(12).find("╡F1=Help╞"), std::string::npos) << h.dump();
}

TEST(InputLineTest, ReadsThroughItsKeySource) {
  ScreenHarness h;
  h.type("zz");  // on the keyboard: must not be read
  ListSource source("ok<Enter>");
  char text[10] = "";
  ASSERT_TRUE(h.run([&] { inputLine(source, "Q", text, 10, nullptr); }));
  EXPECT_STREQ(text, "ok");
  EXPECT_EQ(source.reads, 3);
  EXPECT_EQ(h.keysLeft(), 2);
}

TEST(InputLineTest, OverlongStartTextIsCutToTheField) {
  ScreenHarness h;
  char text[10];
  std::memset(text, 'w', sizeof text);  // not even terminated
  h.type("<Enter>");
  ASSERT_TRUE(h.run([&] { inputLine(keyboard(), "Q", text, 10, nullptr); }));
  EXPECT_EQ(std::string(text), std::string(9, 'w'));
}

// ---- File-name prompt -----------------------------------------------------

struct FileNameCase {
  const char* typed;
  const char* result;
};

class AskFileNameTest : public ::testing::TestWithParam<FileNameCase> {};

TEST_P(AskFileNameTest, ExtensionReplacesWhatWasTyped) {
  ScreenHarness h;
  ASSERT_EQ(mkdir("dir.d", 0755), 0);
  h.writeFile(GetParam().result, "");  // exists: no question
  char name[kFileNameBufferSize] = "";
  h.type(std::string(GetParam().typed) + "<Enter>");
  bool ok = false;
  ASSERT_TRUE(h.run([&] { ok = askFileName(keyboard(), "Output file", ".out", name); }));
  EXPECT_TRUE(ok);
  EXPECT_STREQ(name, GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(Names, AskFileNameTest,
                         ::testing::Values(FileNameCase{"notes.txt", "notes.out"},
                                           FileNameCase{"notes", "notes.out"},
                                           FileNameCase{"dir.d/file.txt", "dir.out"}));

TEST(AskFileNameTest, NoBringsThePromptBackWithTheName) {
  ScreenHarness h;
  char name[kFileNameBufferSize] = "start";
  h.type("<Backspace><Backspace><Backspace><Backspace><Backspace>report.doc<Enter>n");
  EXPECT_FALSE(h.run([&] { askFileName(keyboard(), "Output file", ".out", name); }));
  EXPECT_NE(h.screen().row(11).find("►report.out"), std::string::npos) << h.dump();
  h.type("<Esc>");
  bool ok = true;
  ASSERT_TRUE(h.run([&] { ok = askFileName(keyboard(), "Output file", ".out", name); }));
  EXPECT_FALSE(ok);
  EXPECT_STREQ(name, "start") << "Esc leaves the caller's name alone";
  EXPECT_FALSE(exists("report.out"));
}

TEST(AskFileNameTest, YesCreatesAnEmptyFile) {
  ScreenHarness h;
  char name[kFileNameBufferSize] = "";
  h.type("letter<Enter>y");
  bool ok = false;
  ASSERT_TRUE(h.run([&] { ok = askFileName(keyboard(), "File to edit", ".DOC", name); }));
  EXPECT_TRUE(ok);
  EXPECT_STREQ(name, "letter.DOC");
  struct stat st;
  ASSERT_EQ(stat("letter.DOC", &st), 0);
  EXPECT_EQ(st.st_size, 0);
}

TEST(AskFileNameTest, UncreatableFileIsReportedAndTheNameStillReturned) {
  ScreenHarness h;
  char name[kFileNameBufferSize] = "";
  h.type("missing/x<Enter>y");
  EXPECT_FALSE(h.run([&] { askFileName(keyboard(), "Output file", ".out", name); }));
  EXPECT_NE(h.screen().row(11).find("Unable to open file : Press any key"), std::string::npos) << h.dump();
  h.display().clear();
  h.type("missing/x<Enter>y<Enter>");
  bool ok = false;
  ASSERT_TRUE(h.run([&] { ok = askFileName(keyboard(), "Output file", ".out", name); }));
  EXPECT_TRUE(ok);
  EXPECT_STREQ(name, "missing/x.out");
}

}  // namespace
}  // namespace tolvar
