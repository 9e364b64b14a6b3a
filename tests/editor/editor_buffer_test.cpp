// The editor's buffer and files: loading (line ends, Ctrl-Z, tabs, the size
// limit), filling, insertion under the reserve rule, choosing and saving
// files, and the note editor over a caller's buffer.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/file_rewrite.h"
#include "core/notice.h"
#include "core/os_file.h"
#include "editor/text_editor.h"
#include "tests/editor/editor_fixture.h"
#include "tests/fixtures/fixtures.h"
#include "tests/support/screen_harness.h"

namespace tolvar {
namespace {

using test::ScratchEditor;
using test::ScreenHarness;

std::string readAll(const std::string& path) {
  std::vector<std::uint8_t> bytes = testing::readFile(path);
  return std::string(bytes.begin(), bytes.end());
}

// Runs the editor in display mode on `name`, accepting the file prompt.
// Returns false when the run waited for a key the script did not have (a
// message box, say).
bool loadIn(ScreenHarness& h, TextEditor& editor, const std::string& name) {
  editor.setFileName(name);
  h.type("<Enter>");
  return h.run([&] { editor.run(EditorMode::display); });
}

// True when a screen shown at a wait for a key, from frame `from` on, has the text.
bool shownSince(ScreenHarness& h, std::size_t from, std::string_view text) {
  const auto& frames = h.display().frames();
  for (std::size_t i = from; i < frames.size(); ++i) {
    if (frames[i].contains(text)) return true;
  }
  return false;
}

std::string repeat(std::string_view piece, std::size_t times) {
  std::string s;
  for (std::size_t i = 0; i < times; ++i) s += piece;
  return s;
}

// --- loading ---------------------------------------------------------------

TEST(EditorLoad, FileContentsBecomeTheFilledText) {
  struct Case {
    const char* name;
    std::string file;
    std::string text;  // the buffer after loading
    bool modified;
  };
  const std::vector<Case> cases = {
      {"LF lines of a paragraph join", "one\ntwo\n", "one two\r\n", false},
      {"CR LF lines join as well", "one\r\ntwo\r\n", "one two\r\n", false},
      {"an empty line keeps paragraphs apart", "one\n\ntwo", "one\r\n\r\ntwo", false},
      {"a lone CR ends a line too", "one\r\rtwo", "one\r\n\r\ntwo", false},
      {"Ctrl-Z at the end is dropped", "abc\x1a\x1a\x1a", "abc", false},
      {"a Ctrl-Z inside stays",
       "a\x1a"
       "b",
       "a\x1a"
       "b",
       false},
      {"a tab goes to the next stop", "a\tb", "a       b", true},
      {"a tab at a line start is 8 spaces", "\tx", "        x", true},
      {"100 letters split at 78", std::string(100, 'a'), std::string(78, 'a') + "\r\n" + std::string(22, 'a'),
       false},
      // The cursor starts the text on an empty line: nothing is filled.
      {"an empty first line stays on loading", "\nabc\ndef", "\r\nabc\r\ndef", false},
      {"spaces at the start of a continuation line stay", "a\n  b", "a   b", false},
      {"an empty file is an empty text", "", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenHarness h;
    h.writeFile("a.DOC", c.file);
    TextEditor editor(60, keyboard());
    ASSERT_TRUE(loadIn(h, editor, "a.DOC")) << h.dump();
    EXPECT_TRUE(editor.textLoaded());
    EXPECT_EQ(editor.text(), c.text);
    EXPECT_EQ(editor.modified(), c.modified);
    EXPECT_EQ(editor.cursor(), 0u);
    (void)editor.handleKey(kKeyShiftF9);  // Shift-F9: nothing to write back
  }
}

TEST(EditorLoad, TheSizeLimitCountsTheBufferAfterLineEndsArePaired) {
  // 60 KiB less the reserve of one twentieth: 58,368 bytes.
  const std::size_t limit = 61440 - 61440 / 20;
  struct Case {
    const char* name;
    std::string file;
    bool loads;
  };
  const std::string words = repeat("abcdefg ", limit / 8);
  ASSERT_EQ(words.size(), limit);
  const std::vector<Case> cases = {
      {"exactly the limit", words, true},
      {"one byte over", words + "x", false},
      {"one LF short of the limit", words.substr(0, limit - 2) + "\n", true},
      {"an LF that pairs past the limit", words.substr(0, limit - 1) + "\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenHarness h;
    h.writeFile("big.DOC", c.file);
    TextEditor editor(60, keyboard());
    const bool returned = loadIn(h, editor, "big.DOC");
    EXPECT_EQ(editor.textLoaded(), c.loads);
    if (c.loads) {
      EXPECT_TRUE(returned);
    } else {
      EXPECT_FALSE(returned);
      EXPECT_TRUE(h.screen().contains("File too big for buffer")) << h.dump();
      EXPECT_EQ(editor.length(), 0u);
      EXPECT_EQ(editor.fileName(), "big.DOC");
    }
  }
}

TEST(EditorLoad, TheSmallBufferHasItsOwnLimit) {
  const std::size_t limit = 10240 - 10240 / 20;  // 9,728
  for (std::size_t size : {limit, limit + 1}) {
    ScreenHarness h;
    h.writeFile("s.DOC", repeat("a", size));
    TextEditor editor(10, keyboard());
    (void)loadIn(h, editor, "s.DOC");
    EXPECT_EQ(editor.textLoaded(), size == limit) << size;
  }
}

TEST(EditorLoad, AFileThatCannotBeReadIsCreatedOnlyWhenItIsNotThere) {
  // The prompt sees an existing file, but it cannot be opened for reading.
  ScreenHarness h;
  h.writeFile("locked.DOC", "secret");
  testing::FaultyFileSystem fs;
  fs.failOpen = {"locked.DOC"};
  ScopedFileSystem scoped(fs);
  TextEditor editor(60, keyboard());
  editor.setFileName("locked.DOC");
  h.type("<Enter>y");
  EXPECT_FALSE(h.run([&] { editor.run(EditorMode::display); }));
  // "Create" Y does not cut the file that is there: the creation fails.
  EXPECT_TRUE(h.screen().contains("Unable to open file")) << h.dump();
  EXPECT_FALSE(editor.textLoaded());
  EXPECT_EQ(readAll("locked.DOC"), "secret");
}

// --- insertion -------------------------------------------------------------

TEST(EditorInsert, TheReserveRuleAndAFileEditorWithoutFile) {
  ScreenHarness h;
  ScratchEditor editor(10, keyboard());
  EXPECT_EQ(editor.insertText("x"), InsertResult::refused);  // no file opened yet
  EXPECT_FALSE(editor.modified());

  ASSERT_TRUE(editor.setText(""));
  const std::size_t room = editor.gapEnd() - editor.gapStart() - editor.reserve();
  EXPECT_EQ(editor.insertText(std::string(room + 1, 'a')), InsertResult::refused);
  EXPECT_EQ(editor.length(), 0u);
  EXPECT_EQ(editor.insertText(std::string(room, 'a')), InsertResult::inserted);
  EXPECT_EQ(editor.insertChar('b'), InsertResult::refused);
  EXPECT_EQ(editor.length(), room);
  EXPECT_TRUE(editor.modified());
  EXPECT_EQ(editor.buffer()[editor.bufferSize() - 1], '\0');
}

// --- filling ---------------------------------------------------------------

TEST(EditorFill, TypingASpaceAtTheEndOfAFullLastLineKeepsIt) {
  ScreenHarness h;
  ScratchEditor editor(60, keyboard());
  // One full line of 78 characters ending in a word, the last of its paragraph.
  const std::string line = repeat("abcde ", 12) + "abcdef";
  ASSERT_EQ(line.size(), 78u);
  ASSERT_TRUE(editor.setText(line, line.size()));
  (void)editor.handleKey(kKeySpace);
  EXPECT_EQ(editor.text(), repeat("abcde ", 11) + "abcde\r\nabcdef ");
  EXPECT_EQ(editor.cursor(), editor.length());
}

TEST(EditorFill, WholeTextConsequences) {
  struct Case {
    const char* name;
    std::string text;
    std::string filled;
  };
  // The cursor at the end of the text, so that filling runs.
  const std::vector<Case> cases = {
      {"an empty first line is removed", "\r\nabc", "abc"},
      {"two empty lines shrink to one", "a\r\n\r\n\r\nb", "a\r\n\r\nb"},
      {"spaces at the start of a continuation line stay", "a\r\n  b", "a   b"},
      {"a paragraph's lines join with one space", "one\r\ntwo \r\nthree", "one two three"},
      {"a line end at the end stays", "one\r\ntwo\r\n", "one two\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenHarness h;
    ScratchEditor editor(60, keyboard());
    ASSERT_TRUE(editor.setText(c.text, c.text.size() - (c.text.back() == '\n' ? 2 : 0)));
    editor.fillParagraphs(FillScope::wholeText);
    EXPECT_EQ(editor.text(), c.filled);
  }
}

TEST(EditorFill, NothingIsFilledWhereTheAnchorRuleSaysSo) {
  ScreenHarness h;
  ScratchEditor editor(60, keyboard());
  // The cursor at the start of the text on an empty first line.
  ASSERT_TRUE(editor.setText("\r\none\r\ntwo", 0));
  editor.fillParagraphs(FillScope::wholeText);
  EXPECT_EQ(editor.text(), "\r\none\r\ntwo");
  // An empty text.
  ASSERT_TRUE(editor.setText(""));
  editor.fillParagraphs(FillScope::wholeText);
  EXPECT_EQ(editor.text(), "");
  EXPECT_TRUE(editor.redrawPending());
}

// The length of a text's longest line.
std::size_t longestLine(std::string_view text) {
  std::size_t longest = 0;
  for (std::size_t from = 0; from <= text.size();) {
    const std::size_t end = std::min(text.find('\r', from), text.size());
    longest = std::max(longest, end - from);
    from = end + 2;
  }
  return longest;
}

// The words of a text, one space between them: what filling must keep.
std::string wordsOf(std::string_view text) {
  std::string words;
  for (char c : text) {
    if (c == ' ' || c == '\r' || c == '\n') {
      if (!words.empty() && words.back() != ' ') words += ' ';
    } else {
      words += c;
    }
  }
  return words;
}

// The cursor after a line feed with a line end or the end of the text after
// it, where verse output leaves it: the whole text is filled around it, the
// current paragraph is not, and a cursor at the start of the text fills
// nothing.
TEST(EditorFill, AfterALineFeedTheWholeTextIsFilledAndTheCursorKeepsItsPlace) {
  const std::string verse1 =
      "John 3:16 For God so loved the world, that he gave his only begotten Son, that whosoever "
      "believeth in him should not perish, but have everlasting life.";
  const std::string verse2 =
      "John 3:17 For God sent not his Son into the world to condemn the world; but that the world "
      "through him might be saved.";
  ASSERT_GT(verse1.size(), 78u);
  ASSERT_GT(verse2.size(), 78u);
  struct Case {
    const char* name;
    FillScope scope;
    std::string text;
    std::size_t cursor;
    bool filled;
    std::string afterCursor;  // the text after the cursor once filled
  };
  const std::string twoVerses = verse1 + "\r\n\r\n" + verse2 + "\r\n\r\n";
  const std::size_t emptyLine = verse1.size() + 2;  // the start of the line after verse1
  const std::vector<Case> cases = {
      {"at the end of a text that ends with an empty line", FillScope::wholeText, twoVerses, twoVerses.size(),
       true, ""},
      {"at the end after one line end", FillScope::wholeText, verse1 + "\r\n", verse1.size() + 2, true, ""},
      {"at the start of an empty line between paragraphs", FillScope::wholeText, verse1 + "\r\n\r\nend",
       emptyLine, true, "\r\nend"},
      {"on the first of two empty lines", FillScope::wholeText, verse1 + "\r\n\r\n\r\nend", emptyLine, true,
       "\r\nend"},
      // Two empty lines before text become one: the cursor's line end goes,
      // and the cursor stands where it was.
      {"on the second of two empty lines", FillScope::wholeText, verse1 + "\r\n\r\n\r\nend", emptyLine + 2,
       true, "end"},
      {"the current paragraph at the end", FillScope::currentParagraph, twoVerses, twoVerses.size(), false,
       ""},
      {"the current paragraph on an empty line", FillScope::currentParagraph, verse1 + "\r\n\r\nend",
       emptyLine, false, "\r\nend"},
      {"at the start on an empty first line", FillScope::wholeText, "\r\n" + verse1, 0, false,
       "\r\n" + verse1},
      {"an empty text", FillScope::wholeText, "", 0, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenHarness h;
    ScratchEditor editor(60, keyboard());
    ASSERT_TRUE(editor.setText(c.text, c.cursor));
    editor.fillParagraphs(c.scope);
    const std::string text = editor.text();
    if (c.filled) {
      EXPECT_LE(longestLine(text), 78u) << text;
      EXPECT_EQ(wordsOf(text), wordsOf(c.text));
    } else {
      EXPECT_EQ(text, c.text);
    }
    ASSERT_LE(editor.cursor(), text.size());
    EXPECT_EQ(text.substr(editor.cursor()), c.afterCursor) << text;
  }
}

TEST(EditorFill, TheCurrentParagraphOnlyAndTheCursorStaysOnItsCharacter) {
  ScreenHarness h;
  ScratchEditor editor(60, keyboard());
  const std::string text = "one\r\ntwo\r\n\r\nthree\r\nfour";
  // The cursor on the "f" of "four".
  ASSERT_TRUE(editor.setText(text, text.find("four")));
  editor.fillParagraphs(FillScope::currentParagraph);
  EXPECT_EQ(editor.text(), "one\r\ntwo\r\n\r\nthree four");
  EXPECT_EQ(editor.at(editor.cursor()), 'f');
  // The cursor at the end of "two", before its line end: anchored on the "o".
  ASSERT_TRUE(editor.setText(text, text.find("two") + 3));
  editor.fillParagraphs(FillScope::currentParagraph);
  EXPECT_EQ(editor.text(), "one two\r\n\r\nthree\r\nfour");
  EXPECT_EQ(editor.cursor(), std::string("one two").size());
}

// --- faults of the literal algorithms that this editor mends -----------------

// Key sequences from an empty text. Followed literally, the first ones split
// a CR from its LF (and the next key loses text); the last ones made filling
// add an empty line (splitting a paragraph, or ending one before a line of
// its own) or a line end at the end of the text; the random editing found
// those. After each, every LF has its CR and every CR its LF.
TEST(EditorMendedFaults, KeySequencesFromAnEmptyText) {
  struct Case {
    const char* name;
    std::string keys;
    std::string text;
    std::size_t cursor;
  };
  const std::string a77(77, 'a'), x77(77, 'x');
  const std::vector<Case> cases = {
      // Word left at the start of a text that opens with an empty line.
      {"word left past an empty first line", "<Enter>a<Ctrl-Left><Ctrl-Left>x", "\r\nxa", 3},
      {"Ctrl-A likewise", "<Enter>a<Ctrl-A><Ctrl-A>x", "\r\nxa", 3},
      // Keys with character code 13 or 10 other than Enter end a line.
      {"Ctrl-M acts as Enter", "ab<Left><0x320D><End>c", "a\r\n\r\nbc", 7},
      {"Ctrl-J acts as Enter", "ab<Left><0x240A><End>c", "a\r\n\r\nbc", 7},
      {"Ctrl-Enter acts as Enter", "ab<Left><Ctrl-Enter><End>c", "a\r\n\r\nbc", 7},
      // A break is never made where it would leave an empty line.
      {"spaces that end a paragraph's last line are no place for a break", a77 + " <Enter>n<Up><Up>x",
       "x" + a77 + "\r\n\r\nn", 1},
      {"nor spaces that end the text", a77 + " <Home>x", "x" + a77, 1},
      {"a long word after a space that starts the text is split", " " + x77 + "x", " " + x77 + "\r\nx", 81},
      {"and one after a space that starts a paragraph", "ab<Enter> " + x77 + "x",
       "ab\r\n\r\n " + x77 + "\r\nx", 87},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenHarness h;
    ScratchEditor editor(60, keyboard());
    ASSERT_TRUE(editor.setText(""));
    test::pressKeys(editor, c.keys);
    EXPECT_EQ(editor.text(), c.text);
    EXPECT_EQ(editor.cursor(), c.cursor);
    for (std::size_t p = 1; p < editor.length(); ++p) {
      EXPECT_EQ(editor.at(p) == '\n', editor.at(p - 1) == '\r') << p;
    }
  }
}

// --- choosing and saving files ---------------------------------------------

TEST(EditorFiles, SavingKeepsTheLineEndsOfTheFile) {
  struct Case {
    const char* name;
    std::string file;
    std::string saved;  // after typing "x" at the start
  };
  const std::vector<Case> cases = {
      {"an LF file stays LF", "one\ntwo\n\nthree\n", "xone two\n\nthree\n"},
      {"a CR LF file stays CR LF", "one\r\n\r\ntwo\r\n", "xone\r\n\r\ntwo\r\n"},
      {"a mixed file is an LF file", "one\r\n\r\ntwo\n", "xone\n\ntwo\n"},
      {"a file without line ends gets LF", "a b", "xa b"},
      {"a Ctrl-Z tail is not written back", "abc\x1a", "xabc"},
      {"bytes after a zero are kept, unseen", std::string("a b\0cd\n", 7), std::string("xa b\0cd\n", 8)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenHarness h;
    h.writeFile("f.DOC", c.file);
    {
      TextEditor editor(60, keyboard());
      editor.setFileName("f.DOC");
      h.type("<Enter>x<Shift-F2><Esc>");
      ASSERT_TRUE(h.run([&] { editor.run(EditorMode::edit); })) << h.dump();
      EXPECT_FALSE(editor.modified());
      EXPECT_TRUE(editor.takeSavedFlag());
    }
    EXPECT_EQ(readAll("f.DOC"), c.saved);
  }
}

TEST(EditorFiles, ANewFileIsCreatedEmptyAndGetsLfLineEnds) {
  ScreenHarness h;
  {
    TextEditor editor(60, keyboard());
    h.type("new<Enter>yab<Enter>cd<Esc>");
    ASSERT_TRUE(h.run([&] { editor.run(EditorMode::edit); })) << h.dump();
    EXPECT_EQ(editor.fileName(), "new.DOC");
    EXPECT_TRUE(editor.modified());
  }  // the destructor writes it back without a question
  EXPECT_EQ(readAll("new.DOC"), "ab\n\ncd");
}

TEST(EditorFiles, TheDefaultExtensionAndTheSameNameAgain) {
  ScreenHarness h;
  h.writeFile("doc.txt", "alpha beta");
  TextEditor editor(60, keyboard());
  editor.setDefaultExtension(".txt");
  h.type("doc.xyz<Enter><Right><Right>Z<Esc>");
  ASSERT_TRUE(h.run([&] { editor.run(EditorMode::edit); })) << h.dump();
  EXPECT_EQ(editor.fileName(), "doc.txt");
  EXPECT_EQ(editor.text(), "alZpha beta");
  // The prompt offers the name without its extension; the same name keeps
  // the text and the cursor, modified or not.
  const std::size_t before = h.display().frames().size();
  h.type("<Enter>Y<Esc>");
  ASSERT_TRUE(h.run([&] { editor.run(EditorMode::edit); })) << h.dump();
  EXPECT_EQ(editor.text(), "alZYpha beta");
  const test::ScreenImage& prompt = h.display().frames()[before];
  EXPECT_NE(prompt.row(prompt.findRow("File to edit")).find("File to edit \u25BAdoc "), std::string::npos)
      << prompt.dump();
  (void)editor.handleKey(kKeyShiftF9);  // Shift-F9: nothing to write back
}

TEST(EditorFiles, AnswersBeforeAnotherFileIsLoaded) {
  struct Case {
    const char* name;
    const char* answers;
    bool firstSaved;
  };
  const std::vector<Case> cases = {
      {"Yes saves", "y", true},
      {"No then Yes discards", "ny", false},
      {"No then No saves", "nn", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenHarness h;
    h.writeFile("one.DOC", "first");
    h.writeFile("two.DOC", "second");
    TextEditor editor(60, keyboard());
    h.type("one<Enter>X<Esc>");
    ASSERT_TRUE(h.run([&] { editor.run(EditorMode::edit); }));
    h.type(std::string("<Backspace><Backspace><Backspace>two<Enter>") + c.answers + "<Esc>");
    ASSERT_TRUE(h.run([&] { editor.run(EditorMode::edit); })) << h.dump();
    EXPECT_EQ(editor.fileName(), "two.DOC");
    EXPECT_EQ(editor.text(), "second");
    EXPECT_EQ(readAll("one.DOC"), c.firstSaved ? "Xfirst" : "first");
  }
}

TEST(EditorFiles, AFailedSaveKeepsTheTextTheFileAndTheModifiedFlag) {
  ScreenHarness h;
  h.writeFile("one.DOC", "first");
  h.writeFile("two.DOC", "second");
  TextEditor editor(60, keyboard());
  h.type("one<Enter>X<Esc>");
  ASSERT_TRUE(h.run([&] { editor.run(EditorMode::edit); }));
  {
    testing::FaultyFileSystem fs;
    fs.failRenamesAfter = 0;
    ScopedFileSystem scoped(fs);
    // Shift-F2 fails: the message names the reason, and the text stays
    // marked.
    const std::size_t before = h.display().frames().size();
    h.type("<Enter><Shift-F2><Enter><Esc>");
    ASSERT_TRUE(h.run([&] { editor.run(EditorMode::edit); })) << h.dump();
    EXPECT_TRUE(shownSince(h, before, "Cannot save file: Input/output error"));
    EXPECT_TRUE(editor.modified());
    // Another file with "Save current file" Y: the save fails and the new
    // file is not loaded over the edits.
    h.type("<Backspace><Backspace><Backspace>two<Enter>y<Enter>");
    ASSERT_TRUE(h.run([&] { editor.run(EditorMode::edit); })) << h.dump();
    EXPECT_EQ(editor.fileName(), "one.DOC");
    EXPECT_EQ(editor.text(), "Xfirst");
    EXPECT_TRUE(editor.modified());
  }
  EXPECT_EQ(readAll("one.DOC"), "first");
  EXPECT_EQ(testing::namesIn("."), (std::vector<std::string>{"one.DOC", "two.DOC"}));
  EXPECT_TRUE(editor.save());
  EXPECT_EQ(readAll("one.DOC"), "Xfirst");
}

TEST(EditorFiles, SavingKeepsPermissionsAndSymbolicLinks) {
  ScreenHarness h;
  h.writeFile("real.DOC", "text");
  ASSERT_EQ(::chmod("real.DOC", 0600), 0);
  ASSERT_EQ(::symlink("real.DOC", "link.DOC"), 0);
  {
    TextEditor editor(60, keyboard());
    h.type("link<Enter>Q<Esc>");
    ASSERT_TRUE(h.run([&] { editor.run(EditorMode::edit); })) << h.dump();
  }
  struct stat st;
  ASSERT_EQ(::lstat("link.DOC", &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(::stat("real.DOC", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(readAll("real.DOC"), "Qtext");
}

// Links put by someone else under the names the save's temporary file once
// had ("letter.DOC.new" and the process id), to a file of the user's and to
// nowhere: Shift-F2 writes neither, and the document is saved.
TEST(EditorFiles, ASaveNeverWritesThroughAPlantedLink) {
  ScreenHarness h;
  h.writeFile("letter.DOC", "text");
  h.writeFile("victim", "the user's other file");
  const std::string old = "letter.DOC" + std::string(kRewriteTemporarySuffix) + std::to_string(getpid());
  ASSERT_EQ(::symlink("victim", old.c_str()), 0);
  ASSERT_EQ(::symlink("nowhere", "letter.DOC.new"), 0);
  TextEditor editor(60, keyboard());
  h.type("letter<Enter>Q<Shift-F2><Esc>");
  ASSERT_TRUE(h.run([&] { editor.run(EditorMode::edit); })) << h.dump();
  EXPECT_FALSE(editor.modified());
  EXPECT_EQ(readAll("letter.DOC"), "Qtext");
  EXPECT_EQ(readAll("victim"), "the user's other file");
  EXPECT_EQ(testing::namesIn("."), (std::vector<std::string>{"letter.DOC", "letter.DOC.new", old, "victim"}));
}

// Each write, sync, rename and close of a save failing in turn, for a file
// that was there, a file the editor created, and a symbolic link to a file in
// another folder: the message, the text still marked, the file on disk the
// old one (the new one when only the folder's sync after the rename failed)
// with its permissions and its link, no temporary file in either folder, and
// the next save writing the text.
TEST(EditorFiles, EveryFailingCallOfASaveIsShownAndKeepsTheOldFile) {
  struct Case {
    const char* what;
    const char* name;    // what the editor opens
    const char* target;  // the file that holds the text
    int mode;            // the target's permissions; 0: a new file's
  };
  const Case cases[] = {
      {"a file that was there", "f.DOC", "f.DOC", 0640},
      {"a new file", "new.DOC", "new.DOC", 0},
      {"a symbolic link", "link.DOC", "real/target.DOC", 0600},
  };
  const mode_t mask = ::umask(0);
  ::umask(mask);
  constexpr std::size_t kWritePiece = 64;  // so a save takes several writes
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScreenHarness h;
    ASSERT_EQ(::mkdir("real", 0755), 0);
    const bool linked = std::string(c.name) != c.target;
    if (c.mode != 0) {
      h.writeFile(c.target, "old text\n");
      ASSERT_EQ(::chmod(c.target, static_cast<mode_t>(c.mode)), 0);
    }
    if (linked) {
      ASSERT_EQ(::symlink(c.target, c.name), 0);
    }
    const mode_t mode = c.mode != 0 ? static_cast<mode_t>(c.mode) : 0644 & ~mask;
    TextEditor editor(60, keyboard());
    editor.setFileName(c.name);
    h.type(c.mode == 0 ? "<Enter>y" : "<Enter>");
    ASSERT_TRUE(h.run([&] { editor.run(EditorMode::display); })) << h.dump();
    ASSERT_TRUE(editor.textLoaded());
    const std::vector<std::string> here = testing::namesIn("."), there = testing::namesIn("real");
    // What is on disk is the old text or the new one, whole, in the file
    // it was in.
    auto expectFile = [&](const std::string& text) {
      EXPECT_EQ(readAll(c.target), text);
      struct stat st;
      ASSERT_EQ(::lstat(c.name, &st), 0);
      EXPECT_EQ(S_ISLNK(st.st_mode), linked);
      ASSERT_EQ(::stat(c.target, &st), 0);
      EXPECT_EQ(st.st_mode & 07777, mode);
      EXPECT_EQ(testing::namesIn("."), here);
      EXPECT_EQ(testing::namesIn("real"), there);
    };
    int round = 0;
    for (const testing::FileCall kind : testing::kSaveCalls) {
      const int failures = testing::failEachCallInTurn(kind, [&](testing::FaultyFileSystem& fs, int) {
        const std::string old = readAll(c.target);
        // A new text of the same length each time, so that every save
        // makes as many calls.
        const std::string words = repeat("word ", 40) + std::to_string(1000 + ++round);
        ASSERT_TRUE(editor.setText(words + "\r\n"));
        editor.markModified();
        const std::string fresh = words + "\n";  // as the LF file writes it
        fs.shortWrite = kWritePiece;
        bool saved = false;
        h.type("");
        bool returned;
        {
          ScopedFileSystem scoped(fs);
          returned = h.run([&] { saved = editor.save(); });
        }
        if (!fs.nthFailed()) {
          EXPECT_TRUE(returned && saved) << h.dump();
          EXPECT_FALSE(editor.modified());
          expectFile(fresh);
          return;
        }
        // The message box waits for a key.
        EXPECT_FALSE(returned);
        EXPECT_TRUE(h.screen().contains("Cannot save file: Input/output error : Press any key")) << h.dump();
        EXPECT_TRUE(editor.modified());
        // Failing after the rename (the folder's sync), the save has put the
        // new text in place all the same; before it, the old one stays.
        expectFile(fs.renames == 1 ? fresh : old);
        ASSERT_TRUE(h.run([&] { saved = editor.save(); })) << h.dump();
        EXPECT_TRUE(saved);
        expectFile(fresh);
      });
      // Syncs and closes: the temporary file's and the folder's.
      const std::size_t size = readAll(c.target).size();
      EXPECT_EQ(failures, kind == testing::FileCall::write
                              ? static_cast<int>((size + kWritePiece - 1) / kWritePiece)
                          : kind == testing::FileCall::rename ? 1
                                                              : 2)
          << testing::fileCallName(kind);
    }
  }
}

TEST(EditorFiles, ShiftF9ThenEscIsNotWrittenBack) {
  ScreenHarness h;
  h.writeFile("c.DOC", "clean");
  {
    TextEditor editor(60, keyboard());
    h.type("c<Enter>dirty <Shift-F9><Esc>");
    ASSERT_TRUE(h.run([&] { editor.run(EditorMode::edit); }));
    EXPECT_FALSE(editor.modified());
  }
  EXPECT_EQ(readAll("c.DOC"), "clean");
}

// A file system on which creating a file fails with a given errno, as a disk
// with no room left even for a new name does.
class NoNewFiles : public testing::FaultyFileSystem {
 public:
  FileHandle open(const std::string& path, unsigned flags) override {
    if ((flags & kOpenCreate) != 0 && createError != 0) {
      errno = createError;
      return kNoFile;
    }
    return FaultyFileSystem::open(path, flags);
  }
  int createError = 0;
};

// The message of a failed save names what went wrong, unless the file could
// not even be opened: then its name is the matter, except when the disk had
// no room even for that.
TEST(EditorFiles, AFailedSaveSaysWhy) {
  struct Case {
    const char* what;
    void (*inject)(NoNewFiles&);
    const char* message;
  };
  const Case cases[] = {
      {"the temporary file not created", [](NoNewFiles& fs) { fs.failNth(testing::FileCall::open, 1); },
       "Cannot save file with that name : Press any key"},
      {"no right to create it", [](NoNewFiles& fs) { fs.createError = EACCES; },
       "Cannot save file with that name : Press any key"},
      {"a full disk for the temporary file", [](NoNewFiles& fs) { fs.createError = ENOSPC; },
       "Cannot save file: No space left on device : Press any key"},
      {"a full disk",
       [](NoNewFiles& fs) {
         fs.failWritesAfter = 0;
         fs.writeError = ENOSPC;
       },
       "Cannot save file: No space left on device : Press any key"},
      {"a file-size limit",
       [](NoNewFiles& fs) {
         fs.failWritesAfter = 0;
         fs.writeError = EFBIG;
       },
       "Cannot save file: File too large : Press any key"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScreenHarness h;
    h.writeFile("one.DOC", "first");
    TextEditor editor(60, keyboard());
    h.type("one<Enter>X<Esc>");
    ASSERT_TRUE(h.run([&] { editor.run(EditorMode::edit); }));
    NoNewFiles fs;
    c.inject(fs);
    bool saved = true;
    {
      ScopedFileSystem scoped(fs);
      EXPECT_FALSE(h.run([&] { saved = editor.save(); }));  // the message waits for a key
    }
    EXPECT_TRUE(h.screen().contains(c.message)) << h.dump();
    EXPECT_EQ(readAll("one.DOC"), "first");
    EXPECT_EQ(testing::namesIn("."), std::vector<std::string>{"one.DOC"});
  }
}

// A real file-size limit: the write fails with EFBIG instead of ending the
// program, and the message says so. Run in a child of its own (the limit
// stays with the process): 0 when all went as it should.
int saveBeyondAFileSizeLimit() {
  ScreenHarness h;
  h.writeFile("big.DOC", "small");
  TextEditor editor(60, keyboard());
  h.type("big<Enter><Esc>");
  if (!h.run([&] { editor.run(EditorMode::edit); })) return 3;
  if (!editor.setText(repeat("word ", 2000))) return 4;
  editor.markModified();
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  if (::getrlimit(RLIMIT_FSIZE, &old) != 0) return 5;
  const rlimit limit{4096, old.rlim_max};
  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 5;
  bool saved = true;
  if (h.run([&] { saved = editor.save(); })) return 6;  // the message waits for a key
  if (!h.screen().contains("Cannot save file: File too large : Press any key")) return 7;
  if (readAll("big.DOC") != "small" || testing::namesIn(".").size() != 1) return 8;
  // Without the limit the editor's last save goes through.
  return ::setrlimit(RLIMIT_FSIZE, &old) == 0 ? 0 : 9;
}

TEST(EditorFiles, ASaveBeyondTheFileSizeLimitSaysSo) {
  EXPECT_EXIT(std::_Exit(saveBeyondAFileSizeLimit()), ::testing::ExitedWithCode(0), "");
}

TEST(EditorFiles, TheRescueFileIsNamedAfterTheFile) {
  const struct {
    const char* file;
    int number;
    const char* rescue;
  } cases[] = {
      {"letter.DOC", 1, "letter-unsaved.DOC"},
      {"letter.DOC", 2, "letter-unsaved-2.DOC"},
      {"a.b.txt", 1, "a.b-unsaved.txt"},
      {"dir.x/notes", 3, "dir.x/notes-unsaved-3"},
      {"/tmp/.profile", 1, "/tmp/.profile-unsaved"},
      {"", 1, "untitled-unsaved"},
  };
  for (const auto& c : cases) EXPECT_EQ(unsavedFileName(c.file, c.number), c.rescue) << c.file;
}

// The last save, when the editor goes, fails: the edits are kept in a new
// file beside the file (never over a file or through a link that is there),
// or, when even that cannot be written, in the closing words themselves.
TEST(EditorFiles, AFailedLastSaveKeepsTheEditsAndSaysWhere) {
  holdClosingWords(true);
  (void)takeClosingWords();
  for (const bool rescueWritten : {true, false}) {
    SCOPED_TRACE(rescueWritten ? "the rescue file written" : "no rescue file");
    ScreenHarness h;
    h.writeFile("one.DOC", "first\n\nline\n");
    h.writeFile("one-unsaved.DOC", "mine");
    ASSERT_EQ(::symlink("elsewhere", "one-unsaved-2.DOC"), 0);
    auto editor = std::make_unique<TextEditor>(60, keyboard());
    h.type("one<Enter>X<Esc>");
    ASSERT_TRUE(h.run([&] { editor->run(EditorMode::edit); }));
    testing::FaultyFileSystem fs;
    fs.writeError = ENOSPC;
    if (rescueWritten)
      fs.failNth(testing::FileCall::write, 1);  // the save's write only
    else
      fs.failWritesAfter = 0;
    h.type("<Space>");  // for the message
    {
      ScopedFileSystem scoped(fs);
      ASSERT_TRUE(h.run([&] { editor.reset(); })) << h.dump();
    }
    EXPECT_TRUE(shownSince(h, 0, "Cannot save file: No space left on device"));
    EXPECT_EQ(readAll("one.DOC"), "first\n\nline\n");
    EXPECT_EQ(readAll("one-unsaved.DOC"), "mine");
    struct stat st;
    EXPECT_NE(::stat("elsewhere", &st), 0);  // nothing made through the link
    const std::string what = "The edits of one.DOC could not be saved (No space left on device)";
    if (rescueWritten) {
      EXPECT_EQ(readAll("one-unsaved-3.DOC"), "Xfirst\n\nline\n");  // with the file's line ends
      EXPECT_EQ(takeClosingWords(), std::vector<std::string>{what + "; they are in one-unsaved-3.DOC"});
    } else {
      EXPECT_EQ(testing::namesIn("."),
                (std::vector<std::string>{"one-unsaved-2.DOC", "one-unsaved.DOC", "one.DOC"}));
      EXPECT_EQ(takeClosingWords(),
                (std::vector<std::string>{what + ", nor written to another file; the text follows:",
                                          "Xfirst\n\nline\n"}));
    }
  }
  holdClosingWords(false);
}

// --- the note editor ---------------------------------------------------------

TEST(NoteEditor, WorksInTheCallersBufferAndCompactsOnSave) {
  ScreenHarness h;
  std::vector<char> note(16384, '\x7f');
  std::strcpy(note.data(), "Grace\r\nand peace");
  {
    TextEditor editor(note.data(), note.size(), keyboard());
    EXPECT_TRUE(editor.textLoaded());
    EXPECT_EQ(editor.cursor(), 0u);
    EXPECT_EQ(editor.text(), "Grace\r\nand peace");
    EXPECT_EQ(editor.gapEnd(), note.size() - 1 - editor.length());
    // Not modified: compacted, saved flag clear.
    EXPECT_TRUE(editor.save());
    EXPECT_STREQ(note.data(), "Grace\r\nand peace");
    EXPECT_FALSE(editor.takeSavedFlag());
    // Modified: saved flag set, text at the start.
    editor.moveCursorTo(0);
    ASSERT_EQ(editor.insertText("Amen "), InsertResult::inserted);
    EXPECT_TRUE(editor.save());
    EXPECT_STREQ(note.data(), "Amen Grace\r\nand peace");
    EXPECT_TRUE(editor.takeSavedFlag());
    EXPECT_FALSE(editor.takeSavedFlag());
  }
}

TEST(NoteEditor, AFillWithoutRoomForALineEndLeavesTheRestAsItIs) {
  ScreenHarness h;
  // A full buffer without a terminator: no gap at all, and a line of 99.
  std::vector<char> note(100, 'x');
  TextEditor editor(note.data(), note.size(), keyboard());
  EXPECT_EQ(editor.gapEnd() - editor.gapStart(), 0u);
  editor.fillParagraphs(FillScope::wholeText);
  EXPECT_EQ(editor.text(), std::string(99, 'x'));
  EXPECT_EQ(editor.cursor(), 0u);
  EXPECT_EQ(editor.buffer()[99], '\0');
}

TEST(NoteEditor, LoneLineEndsOfAStoredNoteArePairedOrBlanked) {
  ScreenHarness h;
  {
    std::vector<char> note(64, '\0');
    std::strcpy(note.data(), "a\nb\rc");
    TextEditor editor(note.data(), note.size(), keyboard());
    EXPECT_EQ(editor.text(), "a\r\nb\r\nc");
  }
  {
    // A buffer without a terminator and no room to pair: spaces instead.
    std::vector<char> note(8, 'x');
    note[1] = '\n';
    TextEditor editor(note.data(), note.size(), keyboard());
    EXPECT_EQ(editor.text(), "x xxxxx");
    EXPECT_EQ(editor.buffer()[7], '\0');
  }
}

}  // namespace
}  // namespace tolvar
