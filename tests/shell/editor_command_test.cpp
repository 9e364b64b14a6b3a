// The main menu's Editor command and verse output into the file editor: the
// file prompt with the command line's extension, the editor over the main
// screen, output refused until a file is open, the verses filled when the
// editor runs again, and the file written back at the end and on the fatal
// path.
#include <gtest/gtest.h>

#include "core/notice.h"
#include "tests/fixtures/fixtures.h"
#include "tests/shell/shell_session.h"

namespace tolvar::test {
namespace {

std::string fileText(const std::string& name) {
  const std::vector<std::uint8_t> bytes = tolvar::testing::readFile(name);
  return std::string(bytes.begin(), bytes.end());
}

TEST(EditorCommand, EditsAFileOverTheMainScreenAndWritesItBackAtTheEnd) {
  ShellSession s;
  StartupSettings settings;
  settings.editorExtension = ".txt";
  ASSERT_TRUE(s.start(settings));
  const std::size_t first = s.harness.display().frames().size();
  EXPECT_FALSE(s.menu("Ejournal.doc<Enter>yIn the beginning<Esc>"));
  // The screens at the waits for a key: the prompt, the question, the
  // editor with the typed text, and the main menu again.
  const std::vector<ScreenImage>& frames = s.harness.display().frames();
  auto firstWith = [&](std::string_view text) {
    for (std::size_t i = first; i < frames.size(); ++i) {
      if (frames[i].contains(text)) return i;
    }
    return frames.size();
  };
  EXPECT_LT(firstWith("File to edit"), firstWith("File does not exist, create : (y/n)?"));
  ASSERT_GE(frames.size(), 2u);
  const ScreenImage& editing = frames[frames.size() - 2];
  EXPECT_EQ(editing.text(1, 1, 16), "In the beginning") << editing.dump();
  EXPECT_EQ(editing.row(24).substr(0, 5), "(Esc)");
  // Esc left the editor and removed its window.
  EXPECT_EQ(s.screen().row(24).substr(0, 4), "Find");
  EXPECT_EQ(s.screen().text(0, 13, 6), "tolvar") << s.screen().dump();
  EXPECT_EQ(fileText("journal.txt"), "");  // not written before the end
  s->tearDown();
  EXPECT_EQ(fileText("journal.txt"), "In the beginning");
}

TEST(EditorCommand, OutputGoesToTheEditorOnceAFileIsOpen) {
  ShellSession s;
  ASSERT_TRUE(s.start());
  // Before a file was opened the editor takes nothing: a message says so,
  // and nothing is output.
  const VerseRef before = s->currentVerse;
  EXPECT_FALSE(s.menu("OCE"));
  EXPECT_TRUE(s.screen().contains("Open a file with Editor first : Press any key")) << s.screen().dump();
  EXPECT_EQ(s->currentVerse, before);
  EXPECT_EQ(s->fileEditor->length(), 0u);
  EXPECT_FALSE(s->fileEditor->modified());
  // One key answers the message; the main menu has the next.
  EXPECT_FALSE(s.menu("OOE<Space>"));
  EXPECT_EQ(s.screen().row(24).substr(0, 4), "Find");
  s.menu("Everses<Enter>y<Esc>");
  // Output One (Genesis 1:1, Expanded) into the editor at its cursor.
  s.menu("OOE");
  EXPECT_EQ(s->fileEditor->text(),
            "Genesis 1:1 \r\n\r\nIn the beginning God created the heaven and the earth. \r\n\r\n\r\n\r\n");
  EXPECT_FALSE(s.menu("E<Enter>"));
  EXPECT_EQ(s.screen().text(1, 1, 12), "Genesis 1:1 ");
  EXPECT_EQ(s.screen().text(3, 1, 16), "In the beginning");
}

// Verses sent to the editor are filled when it next runs: the screen shows
// every line whole, and the file is saved with the filled lines.
TEST(EditorCommand, OutputVersesAreFilledWhenTheEditorRunsAgain) {
  ShellSession s(longVerses());
  ASSERT_TRUE(s.start());
  s.menu("Estudy<Enter>y<Esc>");
  s.menu(kMarkJohn316To318);
  ASSERT_EQ(referenceText(s->backMark), "John 3:18 ");
  s.menu("OCE");
  ASSERT_NE(s->fileEditor->text().find("For God so loved the world"), std::string::npos);
  ASSERT_GT(longestLine(s->fileEditor->text()), 78u);
  // The same file: Enter takes the name offered, and the text is filled.
  EXPECT_FALSE(s.menu("E<Enter><Esc>"));
  const std::vector<ScreenImage>& frames = s.harness.display().frames();
  ASSERT_GE(frames.size(), 2u);
  const ScreenImage& editing = frames[frames.size() - 2];
  ASSERT_EQ(editing.row(24).substr(0, 5), "(Esc)") << editing.dump();
  EXPECT_TRUE(editing.contains("everlasting life.")) << editing.dump();
  for (int r = 1; r <= 21; ++r) EXPECT_NE(editing.text(r, 78, 1), "+") << editing.dump();
  EXPECT_LE(longestLine(s->fileEditor->text()), 78u) << s->fileEditor->text();
  s->tearDown();
  const std::string saved = fileText("study.DOC");
  EXPECT_NE(saved.find("begotten Son of God."), std::string::npos) << saved;
  EXPECT_LE(longestLine(saved), 78u) << saved;
}

TEST(EditorCommand, TheSmallBufferOfTheCommandLine) {
  ShellSession s;
  StartupSettings settings;
  settings.editorBufferKiB = kSmallEditorBufferKiB;
  ASSERT_TRUE(s.start(settings));
  EXPECT_EQ(s->fileEditor->bufferSize(), 10240u);
  EXPECT_EQ(s->fileEditor->reserve(), 512u);
  EXPECT_EQ(s->fileEditor->defaultExtension(), ".DOC");
}

TEST(EditorCommand, TheEditorsQuickKeysAreItsOwn) {
  ShellSession s;
  ASSERT_TRUE(s.start());
  // In the editor: Alt-= lists the editor's quick keys, F3 records "ab",
  // Alt-= ends the recording, F3 plays it back.
  s.menu("Eqk<Enter>y<Alt-=><F3>ab<Alt-=><F3><Esc>");
  EXPECT_EQ(s->fileEditor->text(), "abab");
  EXPECT_EQ(s->editorKeys.table().record(2).count, 2);
  EXPECT_EQ(s->mainKeys.table().record(2).count, 0);
  // F3 in the main menu plays nothing of the editor's.
  EXPECT_FALSE(s.menu("<F3>"));
  EXPECT_EQ(s->fileEditor->text(), "abab");
}

TEST(EditorCommand, TheFatalPathWritesTheEditedFileBack) {
  ShellSession s;
  ASSERT_TRUE(s.start());
  s.menu("Erescue<Enter>ykept<Esc>");
  tolvar::testing::FatalTrap trap;
  EXPECT_EQ(trap.fatalMessage([] { fatalError("Internal error"); }), "Internal error");
  EXPECT_EQ(s->fileEditor, nullptr);
  EXPECT_EQ(fileText("rescue.DOC"), "kept");
}

// A shell destroyed without its tear-down (as the tests' sessions are) takes
// its clean-up step back: a later fatal error does not reach the editor that
// went with it (the sanitizer build would see the freed shell).
TEST(EditorCommand, AShellGoneWithoutItsTearDownLeavesNoCleanUpStep) {
  {
    ShellSession s;
    ASSERT_TRUE(s.start());
    s.menu("Egone<Enter>ytext<Esc>");
  }
  tolvar::testing::FatalTrap trap;
  EXPECT_EQ(trap.fatalMessage([] { fatalError("later"); }), "later");
}

}  // namespace
}  // namespace tolvar::test
