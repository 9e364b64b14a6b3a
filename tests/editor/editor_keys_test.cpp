// The editor's key table and its display: motions and edits on small texts,
// the screen image with its "+" at a cut line, drawing only changed cells,
// one-line scrolls, the run modes and the statistics window.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/editor/editor_fixture.h"
#include "tests/support/screen_harness.h"
#include "ui/screen.h"

namespace tolvar {
namespace {

using test::pressKeys;
using test::ScratchEditor;
using test::ScreenHarness;

// n lines "line 0", "line 1", ... separated by empty lines would be filled
// apart; these are paragraphs of one line each.
std::string paragraphs(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    if (i > 0) s += "\r\n\r\n";
    s += "line " + std::to_string(i);
  }
  return s;
}

TEST(EditorKeys, MotionsAndEdits) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t cursor;
    const char* keys;
    std::string after;        // the text after the keys
    std::size_t cursorAfter;  // where the cursor ends
  };
  const std::string two = "abc\r\n\r\ndef";  // two paragraphs
  const std::string lines = "ab\r\n\r\ncd\r\n";
  const std::vector<Case> cases = {
      {"Home on a line goes to its first character", two, 9, "<Home>", two, 7},
      {"Ctrl-Y deletes the line with its line end", two, 1, "<Ctrl-Y>", "\r\ndef", 0},
      {"Ctrl-Y on the last line deletes to the end", two, 8, "<Ctrl-Y>", "abc\r\n\r\n", 7},
      {"Down on a last line without line end stays", two, 8, "<Down>", two, 8},
      {"Up on the first line stays", two, 2, "<Up>", two, 2},
      {"Down reaches the empty last line after a line end", lines, 8, "<Down>", lines, 10},
      {"Right at a line end crosses CR and LF", two, 3, "<Right>", two, 5},
      {"Left from a line start comes back to the end", two, 5, "<Left>", two, 3},
      {"Ctrl-D and Ctrl-S are Right and Left", two, 3, "<Ctrl-D><Ctrl-S>", two, 3},
      {"Backspace at a line start joins and refills", "ab\r\ncd", 4, "<Backspace>", "abcd", 2},
      {"Delete at a line end joins the next line", "ab\r\ncd", 2, "<Del>", "abcd", 2},
      {"Enter inside a line starts a paragraph", "abcd", 2, "<Enter>", "ab\r\n\r\ncd", 6},
      {"Enter at a line start adds one empty line", two, 7, "<Enter>", "abc\r\n\r\n\r\ndef", 9},
      {"Tab types a tab character", "ab", 1, "<Tab>", "a\tb", 2},
      {"Ctrl-T deletes to the next word", "one two", 0, "<Ctrl-T>", "two", 0},
      {"Ctrl-Right goes to the next word", "one, two", 0, "<Ctrl-Right>", "one, two", 5},
      {"Ctrl-Left goes to the word before", "one, two", 8, "<Ctrl-Left>", "one, two", 5},
      {"Ctrl-F and Ctrl-A are the same", "one two", 0, "<Ctrl-F><Ctrl-F><Ctrl-A>", "one two", 4},
      {"End goes before the line end", two, 0, "<End>", two, 3},
      {"Ctrl-E and Ctrl-X move by lines", two, 1, "<Ctrl-X><Ctrl-X><Ctrl-E>", two, 5},
      {"a control character without a key of its own is typed", "ab", 1, "<Ctrl-B>",
       "a\x02"
       "b",
       2},
      {"a key without a character does nothing", "ab", 1, "<F12><Ins>", "ab", 1},
      {"Backspace at the start changes nothing", "ab", 0, "<Backspace>", "ab", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenHarness h;
    ScratchEditor editor(60, keyboard());
    ASSERT_TRUE(editor.setText(c.text, c.cursor));
    pressKeys(editor, c.keys);
    EXPECT_EQ(editor.text(), c.after);
    EXPECT_EQ(editor.cursor(), c.cursorAfter);
  }
}

TEST(EditorKeys, TheCursorIsNeverPlacedInsideALineEnd) {
  ScreenHarness h;
  ScratchEditor editor(60, keyboard());
  ASSERT_TRUE(editor.setText("ab\r\ncd", 3));
  EXPECT_EQ(editor.cursor(), 4u);
  editor.moveCursorTo(3);
  EXPECT_EQ(editor.cursor(), 4u);
  pressKeys(editor, "x");
  EXPECT_EQ(editor.text(), "ab xcd");  // one paragraph, filled
}

TEST(EditorKeys, EditsMarkTheTextModifiedEvenWhenNothingChanges) {
  ScreenHarness h;
  ScratchEditor editor(60, keyboard());
  ASSERT_TRUE(editor.setText("ab", 0));
  pressKeys(editor, "<Right><End><Home>");
  EXPECT_FALSE(editor.modified());
  pressKeys(editor, "<Backspace>");
  EXPECT_TRUE(editor.modified());
}

TEST(EditorKeys, PageKeysMoveHalfAWindow) {
  ScreenHarness h;
  const std::string text = paragraphs(30);  // 59 lines
  {
    ScratchEditor editor(60, keyboard());  // 21 text rows: 10 lines
    ASSERT_TRUE(editor.setText(text, 0));
    pressKeys(editor, "<PgDn>");
    EXPECT_EQ(editor.cursor(), text.find("line 5"));
    pressKeys(editor, "<Ctrl-C><Ctrl-R>");
    EXPECT_EQ(editor.cursor(), text.find("line 5"));
  }
  std::vector<char> note(16384, '\0');
  std::memcpy(note.data(), text.data(), text.size());
  TextEditor editor(note.data(), note.size(), keyboard());  // 8 text rows: 4 lines
  pressKeys(editor, "<PgDn>");
  EXPECT_EQ(editor.cursor(), text.find("line 2"));
}

TEST(EditorDisplay, TheScreenImageShowsRowsWithAPlusAtACutLine) {
  ScreenHarness h;
  ScratchEditor editor(60, keyboard());
  const std::string longLine(100, 'x');
  ASSERT_TRUE(editor.setText("short\r\n" + longLine + "\r\n" + std::string(78, 'y'), 0));
  editor.fullRedraw();
  const std::string_view image = editor.screenImage();
  EXPECT_EQ(image.substr(0, 78), "short" + std::string(73, ' '));
  EXPECT_EQ(image.substr(78, 78), std::string(77, 'x') + "+");
  EXPECT_EQ(image.substr(156, 78), std::string(78, 'y'));  // exactly full: no "+"
  EXPECT_EQ(h.screen().text(2, 1, 78), std::string(77, 'x') + "+");
  EXPECT_EQ(h.screen().text(1, 1, 5), "short");
}

TEST(EditorDisplay, AnEditWritesOnlyTheCellsThatChanged) {
  ScreenHarness h;
  ScratchEditor editor(60, keyboard());
  ASSERT_TRUE(editor.setText(paragraphs(5), 6));  // after "line 0"
  editor.fullRedraw();
  struct Step {
    const char* keys;
    std::uint64_t writes;  // cells written by the redraw that follows
  };
  const std::vector<Step> steps = {
      {"!", 1},            // one character at the end of a line
      {"<Backspace>", 1},  // and gone again: its cell becomes a space
      {"<Home>X", 7},      // typed at the start: the line's 7 cells shift
      {"<Right>", 0},      // a motion draws nothing
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.keys);
    pressKeys(editor, step.keys);
    const std::uint64_t before = cellWriteCount();
    while (editor.redrawPending()) {
      editor.fullRedraw();
      editor.scrollCheck();
    }
    EXPECT_EQ(cellWriteCount() - before, step.writes);
  }
  EXPECT_EQ(h.screen().text(1, 1, 8), "Xline 0 ");
}

TEST(EditorDisplay, AOneLineScrollDrawsOnlyTheNewRow) {
  ScreenHarness h;
  ScratchEditor editor(60, keyboard());
  const std::string text = paragraphs(15);  // 29 lines: more than 21 rows
  ASSERT_TRUE(editor.setText(text, 0));
  editor.fullRedraw();
  // Down to the last row: no scroll yet.
  for (int i = 0; i < 20; ++i) (void)editor.handleKey(kKeyDown);
  EXPECT_EQ(editor.top(), 0u);
  const std::uint64_t before = cellWriteCount();
  (void)editor.handleKey(kKeyDown);  // to the empty line after "line 10"
  (void)editor.handleKey(kKeyDown);  // to "line 11"
  EXPECT_EQ(editor.top(), text.find("line 1"));
  // Two scrolls: an empty row (nothing to write) and "line 11" (7 cells).
  EXPECT_EQ(cellWriteCount() - before, 7u);
  EXPECT_EQ(h.screen().text(21, 1, 7), "line 11");
  EXPECT_EQ(h.screen().text(1, 1, 6), "line 1");
  EXPECT_EQ(editor.cursorRow(), 20);
}

TEST(EditorDisplay, AfterFillingTheFirstRowStartsALine) {
  ScreenHarness h;
  ScratchEditor editor(60, keyboard());
  // An unfilled first line of two words of 50 letters, then 40 one-line
  // paragraphs; the window scrolled down to the cursor on "line 30".
  const std::string text = std::string(50, 'a') + " " + std::string(50, 'b') + "\r\n\r\n" + paragraphs(40);
  ASSERT_TRUE(editor.setText(text, text.find("line 30")));
  editor.fullRedraw();
  editor.scrollCheck();
  const std::size_t top = editor.top();
  ASSERT_GT(top, 0u);
  ASSERT_EQ(editor.at(top - 1), '\n');
  // Filling breaks the first line (its space becomes a line end): one byte
  // more above the window, so the first row's place would fall between a CR
  // and its LF; it is taken back to a line start.
  editor.fillParagraphs(FillScope::wholeText);
  EXPECT_EQ(editor.at(editor.top() - 1), '\n') << editor.top();
  EXPECT_LE(editor.top(), top);
  EXPECT_EQ(editor.text().substr(editor.cursor(), 7), "line 30");
}

TEST(EditorRun, ModesAndTheStatusLine) {
  ScreenHarness h;
  std::vector<char> note(16384, '\0');
  std::strcpy(note.data(), "first note");
  TextEditor editor(note.data(), note.size(), keyboard());
  // Mode 1: edit; the window stays after Esc.
  h.type("X<Esc>");
  ASSERT_TRUE(h.run([&] { editor.run(EditorMode::editAndStay); }));
  EXPECT_EQ(h.display().frames().front().row(24).substr(0, 54), kEditorStatusLine);
  EXPECT_TRUE(editor.windowShown());
  EXPECT_EQ(h.screen().text(14, 1, 11), "Xfirst note");
  // Mode 2 redraws only what changed: nothing here.
  const std::uint64_t before = cellWriteCount();
  ASSERT_TRUE(h.run([&] { editor.run(EditorMode::display); }));
  EXPECT_EQ(cellWriteCount() - before, 0u);
  // Mode 0 removes the window.
  h.type("<Esc>");
  ASSERT_TRUE(h.run([&] { editor.run(EditorMode::edit); }));
  EXPECT_FALSE(editor.windowShown());
  EXPECT_FALSE(h.screen().contains("first note"));
}

TEST(EditorRun, StatisticsCountLinesWordsCharactersAndMemory) {
  struct Case {
    const char* name;
    std::size_t kib;
    std::string text;
    std::vector<std::string> rows;  // the five lines
  };
  const std::vector<Case> cases = {
      {"an empty text",
       60,
       "",
       {"Lines      :    0", "Words      :    0", "Characters :    1", "Memory     :   58K",
        "File Dirty :   No"}},
      {"words are runs of letters",
       60,
       "one, 2two\r\n\r\nthree_four",
       {"Lines      :    2", "Words      :    4", "Characters :   24", "Memory     :   58K",
        "File Dirty :   No"}},
      {"less than 1 KiB of gap",
       10,
       std::string(10240 - 1 - 600, 'a'),
       {"Lines      :    0", "Words      :    1", "Characters : 9640", "Memory     :   -1K",
        "File Dirty :   No"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenHarness h;
    ScratchEditor editor(c.kib, keyboard());
    ASSERT_TRUE(editor.setText(c.text, 0));
    // Every key but Esc is ignored.
    h.type("ab<Enter><F2><Esc>");
    ASSERT_TRUE(h.run([&] { editor.showStatistics(); }));
    EXPECT_EQ(h.keysLeft(), 0);
    const test::ScreenImage& shown = h.display().frames().front();
    for (int r = 0; r < 5; ++r)
      EXPECT_EQ(shown.text(10 + r, 26, static_cast<int>(c.rows[r].size())), c.rows[r]);
    EXPECT_FALSE(shown.cursorVisible());
    EXPECT_EQ(editor.text(), c.text);
  }
}

}  // namespace
}  // namespace tolvar
