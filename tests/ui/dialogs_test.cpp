// The status line, message box, yes/no question, text prompt and file-name
// prompt, driven with scripted keys.
#include "ui/dialogs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/screen_harness.h"
#include "ui/keys.h"
#include "ui/screen.h"
#include "ui/status_line.h"
#include "ui/text_window.h"

namespace tolvar {
namespace {

using test::ScreenHarness;

// Drives the dialogs and the status line with scripted keys on a recorded screen, and checks the
// cells, the returned answer, the caller's buffer and the keys left unread. Each test builds its
// own ScreenHarness, queues keys with type() and calls the dialog inside run(). When the script
// runs out while a dialog still waits, run() returns false, and many tests do this on purpose to
// look at a dialog that is still open. Boxes already closed are found in the recorded frames
// instead. Relative file names land in the harness's own folder.
bool exists(const char* name) {
  struct stat st;
  return stat(name, &st) == 0;
}

// A key source that is not the keyboard, to show which one a prompt reads.
class ListSource : public KeySource {
 public:
  // Takes the same key notation as the tests' scripts, so "ok<Enter>" becomes three keys.
  explicit ListSource(std::string_view script) {
    for (Key k : test::parseKeys(script)) keys.push_back(k);
  }
  // Throws when the list is empty instead of waiting, so a prompt that asks for too many keys ends
  // at once. The read is counted before that check, so a read that finds nothing counts too.
  Key nextKey() override {
    ++reads;
    if (keys.empty()) throw test::ScriptExhausted();
    Key k = keys.front();
    keys.pop_front();
    return k;
  }
  // Only peeks: the key stays in the list and reads does not change; 0 means that no key waits.
  Key keyWaiting() override { return keys.empty() ? 0 : keys.front(); }
  std::deque<Key> keys;
  int reads = 0;
};

// ---- Status line ----------------------------------------------------------

TEST(StatusLineTest, PopShowsTheTextBelowAndTheLastPopLeavesTheRow) {
  ScreenHarness h;
  pushStatus("Main menu");
  pushStatus("Sub menu");
  // "Sub menu" is one character shorter than "Main menu", so the two trailing blanks show that the
  // older text's last letter was wiped.
  EXPECT_EQ(h.screen().text(24, 0, 10), "Sub menu  ");
  // The last column has the colour as well, so the line fills the whole row and not just its text.
  EXPECT_EQ(h.screen().attributeAt(24, 79), 0x1F);
  popStatus();
  EXPECT_EQ(h.screen().text(24, 0, 10), "Main menu ");
  popStatus();
  EXPECT_EQ(h.screen().text(24, 0, 10), "Main menu ") << "an emptied stack leaves the row";
  popStatus();  // popping an empty stack does nothing
  EXPECT_EQ(statusDepth(), 0);
  closeStatusLine();
  EXPECT_EQ(windowCount(), 0);
}

TEST(StatusLineTest, PushesBeyondTheStackAreIgnoredAndStayBalanced) {
  ScreenHarness h;
  for (int i = 0; i < kStatusStackDepth; ++i) pushStatus("Line " + std::to_string(i));
  pushStatus("Line 10");
  EXPECT_EQ(h.screen().text(24, 0, 7), "Line 9 ") << "the eleventh push is ignored";
  EXPECT_EQ(statusDepth(), kStatusStackDepth + 1);
  popStatus();  // pops the ignored push
  EXPECT_EQ(h.screen().text(24, 0, 7), "Line 9 ");
  popStatus();
  EXPECT_EQ(h.screen().text(24, 0, 7), "Line 8 ");
}

TEST(StatusLineTest, TextIsCopied) {
  ScreenHarness h;
  char text[16] = "Search";
  pushStatus(text);
  // A second line on top makes the later pop draw "Search" anew; otherwise the row would merely
  // still show what was drawn before the buffer changed.
  pushStatus("Other");
  std::strcpy(text, "Changed");
  popStatus();
  EXPECT_EQ(h.screen().text(24, 0, 7), "Search ");
}

// What row 24 shows (trailing spaces dropped) and the stack's depth.
std::string statusSeen(const ScreenHarness& h) {
  std::string text = h.screen().text(24, 0, 20);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  // Text and depth go into one string: "Inner" on a stack of two gives "Inner 2". After the last
  // pop the row keeps its text, so the result is "Outer 0".
  return text + " " + std::to_string(statusDepth());
}

using Note = std::function<void()>;

// Holds "Line <level>" and, inside it, the lines up to last; notes the
// status line innermost and after each of the two innermost lines goes.
void nestLines(int level, int last, const Note& note) {
  // The scope object lives until this call returns, so its line is still pushed while the deeper
  // calls run.
  const StatusScope line("Line " + std::to_string(level));
  if (level == last) {
    note();
    return;
  }
  nestLines(level + 1, last, note);
  if (level >= last - 2) note();
}

// Holds "Sub" and leaves from inside a loop.
void leaveEarly(const Note& note) {
  // The loop notes at i = 0 and i = 1 and returns at i = 2, which gives "Sub 2" twice. Only the
  // destructor pops the line on that way out.
  const StatusScope sub("Sub");
  for (int i = 0;; ++i) {
    if (i == 2) return;
    note();
  }
}

TEST(StatusScopeTest, PushesOnEntryAndPopsHoweverTheScopeIsLeft) {
  struct Case {
    const char* what;
    // Runs inside a scope that holds "Outer".
    std::function<void(const Note&)> body;
    std::vector<std::string> seen;  // statusSeen at each note
  };
  const std::vector<Case> cases = {
      {"nested scopes",
       [](const Note& note) {
         {
           const StatusScope inner("Inner");
           note();
           {
             const StatusScope innermost("Innermost");
             note();
           }
           note();
         }
         note();
       },
       {"Inner 2", "Innermost 3", "Inner 2", "Outer 1"}},
      {"early return",
       [](const Note& note) {
         leaveEarly(note);
         note();
       },
       {"Sub 2", "Sub 2", "Outer 1"}},
      {"beyond the depth limit",
       [](const Note& note) {
         // Outer and Line 1 to Line 9 fill the stack; Line 10's push is ignored.
         nestLines(1, kStatusStackDepth, note);
         note();
       },
       {"Line 9 11", "Line 9 10", "Line 8 9", "Outer 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new screen for each case keeps a row left by one case from showing up in the next.
    ScreenHarness h;
    std::vector<std::string> seen;
    {
      // The inner block ends this scope before the final check, which needs the stack to be empty.
      const StatusScope outer("Outer");
      c.body([&] { seen.push_back(statusSeen(h)); });
    }
    EXPECT_EQ(seen, c.seen);
    EXPECT_EQ(statusSeen(h), "Outer 0") << "the last pop leaves the row";
  }
}

// ---- Message box ----------------------------------------------------------

TEST(MessageBoxTest, TwentyCharacterTextFillsItsRowExactly) {
  ScreenHarness h;
  pushCursor(false);
  h.type("<Esc>");
  ASSERT_TRUE(h.run([] { messageBox("12345678901234567890"); }));
  // The last recorded frame is the box as it waited for its key; by now the live screen no longer
  // has it.
  bool visibleWhileWaiting = h.display().frames().back().cursorVisible();
  const auto& shown = h.display().frames().back();
  // The 20 characters, the 16 of " : Press any key" and the two frame columns make 38, which is
  // columns 20 to 57.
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
  // A key without a character code is enough to close the box, and the x stays unread, so the box
  // takes exactly one key.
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
  // The frame leaves 78 of the 80 columns and the suffix takes 16, so 62 of the 70 characters fit.
  // The text is cut, never the suffix.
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
  // Starts as the opposite of the expected answer, so a call that gives no answer cannot pass by
  // chance.
  bool answer = !GetParam().answer;
  ASSERT_TRUE(h.run([&] { answer = askYesNo("Delete this note"); }));
  EXPECT_EQ(answer, GetParam().answer);
  EXPECT_EQ(h.keysLeft(), GetParam().left);
}

// The Ctrl and Alt forms share the letter's scan code though not its character. In
// "<Enter><Esc>qn" three keys are passed over before n answers; in "<Esc>yn" y ends the question,
// so n is left over.
INSTANTIATE_TEST_SUITE_P(Keys, AskYesNoTest,
                         ::testing::Values(YesNoCase{"y", true, 0}, YesNoCase{"Y", true, 0},
                                           YesNoCase{"<Ctrl-Y>", true, 0}, YesNoCase{"<Alt-Y>", true, 0},
                                           YesNoCase{"<Enter><Esc>qn", false, 0}, YesNoCase{"N", false, 0},
                                           YesNoCase{"<Esc>yn", true, 1}));

TEST(AskYesNoTest, BoxShowsTheQuestionWithTheCursorAfterIt) {
  ScreenHarness h;
  EXPECT_FALSE(h.run([] { askYesNo("File does not exist, create"); }));
  auto s = h.screen();
  // Width 27 + 12 = 39 at column 20; text from column 21.
  EXPECT_EQ(s.characterAt(10, 20), 0xC9);
  // The question's 27 characters and the 10 of " : (y/n)? " fill columns 21 to 57. The cursor
  // stands on the last of them, the blank after the question mark, and the frame follows at 58.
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
  // The field shows 9 cells for a buffer of 10, as one byte is kept for the terminator. It starts
  // at column 38, after "Word " and the mark, which puts the cursor at 40, behind "ab".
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
  // One character more than fits: the thirtieth is dropped, and Enter must still be taken after
  // it.
  h.type(std::string(30, 'k') + "<Enter>");
  bool ok = false;
  ASSERT_TRUE(h.run([&] { ok = inputLine(keyboard(), "Find", text, 30, nullptr); }));
  EXPECT_TRUE(ok);
  EXPECT_EQ(std::string(text), std::string(29, 'k'));
}

TEST(InputLineTest, BackspaceEditsAtTheEndAndDoesNothingWhenEmpty) {
  ScreenHarness h;
  char text[20] = "";
  // The third Backspace meets an empty text. There is no Enter, so the prompt is still open when
  // the keys end, yet the buffer already holds the edits.
  h.type("<Backspace>ab<Backspace><Backspace><Backspace>xyz<Backspace>");
  EXPECT_FALSE(h.run([&] { inputLine(keyboard(), "Name", text, 20, nullptr); }));
  EXPECT_STREQ(text, "xy");
  // Column 27 here; "Name " and the mark take six cells, so the typed text starts at 33 and the
  // blanks after "xy" show that the erased z is gone.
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
  // The prompt edits the caller's buffer itself, so Esc does not bring back the starting text. A
  // caller that needs the old value on Esc must keep its own copy.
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

struct TypedKeyCase {
  const char* key;       // typed between "a" and "b"
  const char* expected;  // the text then
};

class InputLineKeyTest : public ::testing::TestWithParam<TypedKeyCase> {};

TEST_P(InputLineKeyTest, ControlCodesAreNotText) {
  ScreenHarness h;
  char text[20] = "";
  // With a letter on each side, the result shows that the key neither ended the prompt nor erased
  // or added a character.
  h.type(std::string("a") + GetParam().key + "b<Enter>");
  bool ok = false;
  ASSERT_TRUE(h.run([&] { ok = inputLine(keyboard(), "X", text, 20, nullptr); }));
  EXPECT_TRUE(ok) << GetParam().key;
  EXPECT_STREQ(text, GetParam().expected) << GetParam().key;
  // "X ►" from column 28: the field showed only the text, blanks after it,
  // when Enter was read.
  ASSERT_FALSE(h.display().frames().empty());
  const std::string expected = GetParam().expected;
  // Compares raw code page bytes, as one case holds 0x82. The padding is 4 minus the length, so an
  // expected text of more than four bytes would make the unsigned subtraction wrap.
  EXPECT_EQ(h.display().frames().back().textBytes(11, 31, 4),
            expected + std::string(4 - expected.size(), ' '))
      << GetParam().key;
}

// In the raw form the low byte is the character and the high byte the scan code, so <0x001B>
// carries the escape character with no key behind it. The last expected text is split into two
// literals because b is a hex digit and would otherwise be read as part of \x82.
INSTANTIATE_TEST_SUITE_P(Keys, InputLineKeyTest,
                         ::testing::Values(TypedKeyCase{"<Ctrl-U>", "ab"}, TypedKeyCase{"<Ctrl-A>", "ab"},
                                           TypedKeyCase{"<Tab>", "ab"}, TypedKeyCase{"<Ctrl-Enter>", "ab"},
                                           TypedKeyCase{"<0x001B>",
                                                        "ab"},  // an escape byte without the Esc key
                                           TypedKeyCase{"<0x001F>", "ab"}, TypedKeyCase{"<0x007F>", "ab"},
                                           TypedKeyCase{"<0x2308>", "ab"},  // Ctrl-H, not the Backspace key
                                           TypedKeyCase{" ", "a b"}, TypedKeyCase{"~", "a~b"},
                                           TypedKeyCase{"<0x0082>",
                                                        "a\x82"
                                                        "b"}));  // PC characters stay text

TEST(InputLineTest, F1ShowsHelpForItsTopicOrForNone) {
  ScreenHarness h;
  std::vector<std::string> topics;
  // The handler only records the topic. A null topic is turned into "(none)" first, since a
  // std::string cannot be made from a null pointer.
  setHelpHandler(
      [&](const char* topic, KeySource&) { topics.push_back(topic == nullptr ? "(none)" : topic); },
      keyboard());
  char text[20] = "";
  h.type("a<F1>b<Enter>");
  ASSERT_TRUE(h.run([&] { inputLine(keyboard(), "Word", text, 20, "Words"); }));
  // The second call starts from the "ab" left by the first. Its F1 adds nothing to the text and
  // the prompt goes on to read Enter.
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
  // One read each for o, k and Enter; the two keys on the keyboard stay there.
  EXPECT_EQ(source.reads, 3);
  EXPECT_EQ(h.keysLeft(), 2);
}

TEST(InputLineTest, OverlongStartTextIsCutToTheField) {
  ScreenHarness h;
  char text[10];
  // With no terminator anywhere in the array, the prompt has to stop at the size it was given and
  // put a terminator in the last byte, which leaves nine characters.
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
  // Made first because some of the result files lie in it. The dot in its name also tests that
  // only the last part of the path loses its extension.
  ASSERT_EQ(mkdir("dir.d", 0755), 0);
  h.writeFile(GetParam().result, "");  // exists: no question
  char name[kFileNameBufferSize] = "";
  h.type(std::string(GetParam().typed) + "<Enter>");
  bool ok = false;
  ASSERT_TRUE(h.run([&] { ok = askFileName(keyboard(), "Output file", ".out", name); }));
  EXPECT_TRUE(ok);
  EXPECT_STREQ(name, GetParam().result);
}

// "dir.d/x" would become "dir.out" if the cut were made at a dot anywhere in the path. "notes.a.b"
// becomes "notes.out", so the cut is at the first dot of the last part, not at its last one.
INSTANTIATE_TEST_SUITE_P(Names, AskFileNameTest,
                         ::testing::Values(FileNameCase{"notes.txt", "notes.out"},
                                           FileNameCase{"notes", "notes.out"},
                                           FileNameCase{"dir.d/file.txt", "dir.d/file.out"},
                                           FileNameCase{"./study", "./study.out"},
                                           FileNameCase{"dir.d/../notes.a.b", "dir.d/../notes.out"},
                                           FileNameCase{"dir.d/x", "dir.d/x.out"}));

TEST(AskFileNameTest, NoBringsThePromptBackWithTheName) {
  ScreenHarness h;
  char name[kFileNameBufferSize] = "start";
  // Five Backspaces remove "start". After n the keys run out, so the run ends with the prompt open
  // again, showing the name with its new extension.
  h.type("<Backspace><Backspace><Backspace><Backspace><Backspace>report.doc<Enter>n");
  EXPECT_FALSE(h.run([&] { askFileName(keyboard(), "Output file", ".out", name); }));
  EXPECT_NE(h.screen().row(11).find("►report.out"), std::string::npos) << h.dump();
  h.type("<Esc>");
  bool ok = true;
  // The first run never finished and left name as it was, so this prompt starts from "start"
  // again.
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
  // The extension is added just as the caller wrote it, capitals included.
  EXPECT_STREQ(name, "letter.DOC");
  struct stat st;
  ASSERT_EQ(stat("letter.DOC", &st), 0);
  EXPECT_EQ(st.st_size, 0);
}

// A name that is a symbolic link to nothing looks like a missing file, but
// Yes never creates the file through the link: "Unable to open file", and
// the prompt comes back.
TEST(AskFileNameTest, YesNeverCreatesAFileThroughALink) {
  ScreenHarness h;
  ASSERT_EQ(::mkdir("elsewhere", 0755), 0);
  // The target's folder exists, so creating through the link would succeed if it were tried; the
  // final check on that target would show it.
  ASSERT_EQ(::symlink("elsewhere/made.out", "planted.out"), 0);
  char name[kFileNameBufferSize] = "";
  // The space closes the error box; after it the prompt waits again with no keys left.
  h.type("planted<Enter>y<Space>");
  EXPECT_FALSE(h.run([&] { askFileName(keyboard(), "Output file", ".out", name); }));
  bool shown = false;
  // The box is closed by the time the run ends, so it is looked for in the recorded frames, not on
  // the screen.
  for (const auto& frame : h.display().frames()) shown = shown || frame.contains("Unable to open file");
  EXPECT_TRUE(shown) << h.dump();
  EXPECT_NE(h.screen().row(11).find("►planted.out"), std::string::npos) << h.dump();
  EXPECT_FALSE(exists("elsewhere/made.out"));
}

// Sets an environment variable for the lifetime of the object.
class ScopedEnvironment {
 public:
  // Keeps the name as a pointer, so the string must outlive the object. The old value is copied
  // before setenv, which may make the pointer from getenv invalid.
  ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) {
      had_ = true;
      old_ = old;
    }
    setenv(name, value.c_str(), 1);
  }
  // Removes the variable if it was not set before, since an empty value is not the same as none.
  ~ScopedEnvironment() {
    if (had_) {
      setenv(name_, old_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  // A copy would restore the variable a second time, possibly while the other object still needs
  // its value.
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  const char* name_;
  bool had_ = false;
  std::string old_;
};

// Looks through every frame recorded since the last clear, so it also finds boxes that have
// closed. A false result means that the text was not in any of those frames.
bool anyFrameShows(ScreenHarness& h, const std::string& text) {
  for (const auto& frame : h.display().frames())
    if (frame.contains(text)) return true;
  return false;
}

struct RefusedNameCase {
  const char* typed;
  const char* message;  // the message box shown, or null for none
  const char* shown;    // the prompt's text when it comes back
};

class AskFileNameRefusedTest : public ::testing::TestWithParam<RefusedNameCase> {};

// Names that give no file the caller could open bring the prompt back; no
// file is asked about or created, and Esc there still cancels.
TEST_P(AskFileNameRefusedTest, PromptComesBackUntilEsc) {
  const RefusedNameCase& c = GetParam();
  ScreenHarness h;
  // Typing "folder" gives this very name: it exists, but it is a directory and cannot serve as the
  // output file.
  ASSERT_EQ(mkdir("folder.out", 0755), 0);
  ASSERT_EQ(mkdir("sub", 0755), 0);
  char name[kFileNameBufferSize] = "start";
  const std::string clear = "<Backspace><Backspace><Backspace><Backspace><Backspace>";
  h.type(clear + c.typed + "<Enter>");
  // Only the cases with a message need a key to close it; in the others the extra key would land
  // in the prompt as text.
  if (c.message != nullptr) h.type("<Space>");
  EXPECT_FALSE(h.run([&] { askFileName(keyboard(), "Output file", ".out", name); })) << c.typed;
  // The blank after the expected text shows that nothing follows it, such as an extension added to
  // a name that should stay as typed.
  EXPECT_NE(h.screen().row(11).find(std::string("Output file ►") + c.shown + " "), std::string::npos)
      << c.typed << "\n"
      << h.dump();
  EXPECT_FALSE(anyFrameShows(h, "(y/n)?")) << c.typed;
  if (c.message != nullptr) {
    EXPECT_TRUE(anyFrameShows(h, std::string(c.message) + " : Press any key")) << c.typed;
  } else {
    EXPECT_FALSE(anyFrameShows(h, "Press any key")) << c.typed;
  }
  h.display().clear();
  // The unfinished first call left name as "start", so the same five Backspaces clear the field
  // again. Esc then comes at the prompt that returned.
  h.type(clear + c.typed + "<Enter>" + (c.message != nullptr ? "<Space>" : "") + "<Esc>");
  bool ok = true;
  ASSERT_TRUE(h.run([&] { ok = askFileName(keyboard(), "Output file", ".out", name); })) << c.typed;
  EXPECT_FALSE(ok) << c.typed;
  EXPECT_STREQ(name, "start") << c.typed;
  EXPECT_FALSE(exists("missing")) << c.typed;
  EXPECT_FALSE(exists(".out")) << c.typed;
  EXPECT_FALSE(exists("sub/.out")) << c.typed;
}

// A last part with nothing before its dot, or no last part at all, comes back as typed and without
// a message. A usable name whose file cannot be opened comes back with its extension added, after
// the message.
INSTANTIATE_TEST_SUITE_P(
    Names, AskFileNameRefusedTest,
    ::testing::Values(RefusedNameCase{"", nullptr, ""}, RefusedNameCase{".txt", nullptr, ".txt"},
                      RefusedNameCase{"sub/", nullptr, "sub/"},
                      RefusedNameCase{"sub/.hidden", nullptr, "sub/.hidden"},
                      RefusedNameCase{"folder", "Unable to open file", "folder.out"},
                      RefusedNameCase{"missing/x", "Unable to open file", "missing/x.out"},
                      RefusedNameCase{"missing/deeper/x.txt", "Unable to open file",
                                      "missing/deeper/x.out"}));

TEST(AskFileNameTest, FolderThatDoesNotExistIsNeverCreatedAndAFixedNameIsAccepted) {
  ScreenHarness h;
  char name[kFileNameBufferSize] = "";
  // The prompt comes back with "missing/x.out"; the folder part is replaced.
  h.type("missing/x<Enter><Space>");
  // "missing/x.out" has 13 characters, so the field is empty before the new name is typed.
  for (int i = 0; i < 13; ++i) h.type("<Backspace>");
  h.type("x<Enter>y");
  bool ok = false;
  ASSERT_TRUE(h.run([&] { ok = askFileName(keyboard(), "Output file", ".out", name); })) << h.dump();
  EXPECT_TRUE(ok);
  EXPECT_STREQ(name, "x.out");
  EXPECT_TRUE(exists("x.out"));
  EXPECT_FALSE(exists("missing"));
}

TEST(AskFileNameTest, TildeStandsForTheHomeFolder) {
  ScreenHarness h;
  ASSERT_EQ(mkdir("home", 0755), 0);
  const std::string home = h.folder() + "/home";
  // Declared after the harness, so HOME is put back before the harness is destroyed.
  ScopedEnvironment environment("HOME", home);
  h.writeFile("home/old.out", "kept");
  struct Case {
    const char* typed;
    std::string result;
    const char* answers;  // after Enter
  };
  // The existing file needs no answer and the new one is confirmed with y. In "dir~/x" the tilde
  // is not the first character, so it stays part of the folder's name.
  for (const Case& c : {Case{"~/old", home + "/old.out", ""}, Case{"~/new.txt", home + "/new.out", "y"},
                        Case{"dir~/x", "dir~/x.out", ""}}) {
    // Only the third case starts with d; its folder and file are made here so that no question is
    // asked.
    if (c.typed[0] == 'd') {
      ASSERT_EQ(mkdir("dir~", 0755), 0);
      h.writeFile("dir~/x.out", "");
    }
    char name[kFileNameBufferSize] = "";
    h.type(std::string(c.typed) + "<Enter>" + c.answers);
    bool ok = false;
    ASSERT_TRUE(h.run([&] { ok = askFileName(keyboard(), "Output file", ".out", name); })) << c.typed;
    EXPECT_TRUE(ok) << c.typed;
    EXPECT_EQ(std::string(name), c.result);
    EXPECT_TRUE(exists(c.result.c_str())) << c.result;
  }
  // A tilde taken literally would have needed a folder of that name.
  EXPECT_FALSE(exists("~"));
}

TEST(AskFileNameTest, HomeFolderTooLongForTheNameIsRefused) {
  ScreenHarness h;
  // This last folder name alone is as long as the whole buffer, so the expanded path cannot fit.
  // It must also stay within the file system's limit for one name, or the mkdir below fails.
  const std::string home = h.folder() + "/" + std::string(kFileNameBufferSize, 'h');
  ASSERT_EQ(mkdir(home.c_str(), 0755), 0);
  ScopedEnvironment environment("HOME", home);
  char name[kFileNameBufferSize] = "";
  h.type("~/x<Enter><Space>");
  EXPECT_FALSE(h.run([&] { askFileName(keyboard(), "Output file", ".out", name); }));
  EXPECT_TRUE(anyFrameShows(h, "File name too long : Press any key"));
  // The prompt returns with the tilde as typed, not with the home folder put in its place, though
  // the extension is already there.
  EXPECT_NE(h.screen().row(11).find("►~/x.out "), std::string::npos) << h.dump();
  EXPECT_FALSE(anyFrameShows(h, "(y/n)?"));
}

}  // namespace
}  // namespace tolvar
