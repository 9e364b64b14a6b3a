// The editor and the program's memory account: the file editor's buffer and
// the screen image of both kinds are charged when the editor is made, under
// every limit from nothing to what they need. An editor that cannot have them
// says so, holds nothing and loses no note; its next run asks again and works
// once there is room. Loading, typing and filling then take nothing more from
// the account: their limit is the buffer's room.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/memory.h"
#include "editor/text_editor.h"
#include "tests/editor/editor_fixture.h"
#include "tests/support/screen_harness.h"

namespace tolvar {
namespace {

using test::ScreenHarness;

constexpr char kNoMemory[] = "Not enough memory for editor : Press any key";
// A small window keeps the screen image small: 10 by 4 characters.
constexpr Rect kSmallRect{2, 2, 12, 6};
constexpr std::size_t kSmallImage = 10 * 4;

TEST(EditorMemory, FileEditorUnderEveryLimit) {
  MemoryAccount& account = programMemory();
  const std::size_t base = account.used();
  const std::size_t buffer = 1024;
  ScreenHarness h;
  h.writeFile("notes.DOC", "");
  for (std::size_t limit = 0; limit <= buffer + kSmallImage + 1; ++limit) {
    SCOPED_TRACE("limit " + std::to_string(limit));
    h.display().clear();
    const bool fits = limit >= buffer + kSmallImage;
    {
      std::unique_ptr<test::ScratchEditor> editor;
      auto make = [&] { editor = std::make_unique<test::ScratchEditor>(1, keyboard(), kSmallRect); };
      {
        ScopedMemoryLimit small(account, base + limit);
        // The message waits for a key the script does not have.
        EXPECT_EQ(h.run(make), fits);
        if (!fits) {
          EXPECT_TRUE(h.screen().contains(kNoMemory)) << h.dump();
          h.type(" ");
          ASSERT_TRUE(h.run(make));
        }
        EXPECT_EQ(editor->usable(), fits);
        EXPECT_EQ(account.used() - base, fits ? buffer + kSmallImage : 0u);
        if (!fits) {
          // Still short: the run says so again and returns.
          EXPECT_FALSE(h.run([&] { editor->run(EditorMode::edit); }));
          EXPECT_TRUE(h.screen().contains(kNoMemory));
          EXPECT_FALSE(editor->usable());
          EXPECT_EQ(account.used(), base);
        }
      }
      // With the limit raised the run has its memory and edits the file.
      h.type("notes<Enter>typed<Esc>");
      ASSERT_TRUE(h.run([&] { editor->run(EditorMode::edit); }));
      EXPECT_TRUE(editor->usable());
      EXPECT_EQ(editor->text(), "typed");
      EXPECT_EQ(account.used() - base, buffer + kSmallImage);
    }
    EXPECT_EQ(account.used(), base);
  }
}

TEST(EditorMemory, NoteEditorUnderEveryLimitKeepsTheNote) {
  MemoryAccount& account = programMemory();
  const std::size_t base = account.used();
  constexpr std::size_t kNoteSize = 64;
  for (std::size_t limit = 0; limit <= kSmallImage + 1; ++limit) {
    SCOPED_TRACE("limit " + std::to_string(limit));
    ScreenHarness h;
    char note[kNoteSize] = "Grace";
    const bool fits = limit >= kSmallImage;
    std::unique_ptr<TextEditor> editor;
    {
      ScopedMemoryLimit small(account, base + limit);
      if (!fits) h.type(" ");  // for the message
      ASSERT_TRUE(
          h.run([&] { editor = std::make_unique<TextEditor>(note, kNoteSize, keyboard(), kSmallRect); }));
      EXPECT_EQ(editor->usable(), fits);
      EXPECT_EQ(h.keysLeft(), 0);
      EXPECT_EQ(account.used() - base, fits ? kSmallImage : 0u);
      // Drawn without memory: nothing, and no message.
      ASSERT_TRUE(h.run([&] { editor->run(EditorMode::display); }));
      EXPECT_EQ(editor->windowShown(), fits);
      // The note is whole in its buffer all the same.
      EXPECT_EQ(editor->text(), "Grace");
      EXPECT_TRUE(editor->save());
      EXPECT_STREQ(note, "Grace");
    }
    h.type("<End>!<Esc>");
    ASSERT_TRUE(h.run([&] { editor->run(EditorMode::edit); }));
    EXPECT_TRUE(editor->usable());
    EXPECT_TRUE(editor->save());
    EXPECT_STREQ(note, "Grace!");
    editor.reset();
    EXPECT_EQ(account.used(), base);
  }
}

// A usable editor with the account's limit reached: a file up to the
// buffer's room loads and one byte more is "File too big for buffer", typing
// stops at the reserve, filling draws on the reserve, and the account is
// never asked.
TEST(EditorMemory, EditingNeedsNothingBeyondTheBuffer) {
  ScreenHarness h;
  MemoryAccount& account = programMemory();
  test::ScratchEditor editor(1, keyboard());
  ASSERT_TRUE(editor.usable());
  const std::size_t used = account.used();
  ScopedMemoryLimit full(account, used);
  const std::size_t room = 1024 - 1024 / kReserveDivisor;
  // The file prompt offers the last name: Backspace takes it away.
  const std::string kClearPrompt = "<BS><BS><BS><BS><BS><BS><BS><BS>";
  std::string words;
  while (words.size() + 8 <= room - 100) words += "abcdefg ";
  for (std::size_t size : {room + 1, room}) {
    SCOPED_TRACE(size);
    const std::string name = "size" + std::to_string(size);
    h.writeFile(name + ".DOC", std::string(size, 'a'));
    h.type(kClearPrompt + name + "<Enter>");
    EXPECT_EQ(h.run([&] { editor.run(EditorMode::display); }), size == room);
    EXPECT_EQ(h.screen().contains("File too big for buffer"), size > room);
    EXPECT_EQ(editor.textLoaded(), size == room);
  }
  h.writeFile("words.DOC", words);
  h.type(kClearPrompt + std::string("words<Enter>"));
  ASSERT_TRUE(h.run([&] { editor.run(EditorMode::display); }));
  ASSERT_TRUE(editor.textLoaded());
  EXPECT_NE(editor.text().find("\r\n"), std::string::npos);  // filled as it was loaded
  std::string typed;
  editor.moveCursorTo(editor.length());
  while (editor.insertText("dd ") == InsertResult::inserted) typed += "dd ";
  while (editor.insertChar('e') == InsertResult::inserted) typed += 'e';
  EXPECT_EQ(editor.length(), room - 1);
  EXPECT_GT(typed.size(), 3u);
  editor.fillParagraphs(FillScope::wholeText);
  // The fill turned spaces into line ends, out of the reserve.
  std::string unfilled;
  for (const char c : editor.text()) {
    if (c == kLf) continue;
    unfilled.push_back(c == kCr ? ' ' : c);
  }
  EXPECT_EQ(unfilled, words + typed);
  EXPECT_EQ(account.used(), used);
}

}  // namespace
}  // namespace tolvar
