// Filling never leaves an empty line where it breaks a line: key sequences
// that made it add one (or a line end at the end of the text).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/text_editor.h"
#include "tests/editor/editor_fixture.h"
#include "tests/support/screen_harness.h"

namespace tolvar {
namespace {

using test::ScratchEditor;
using test::ScreenHarness;

// Key sequences from an empty text that each made filling add an empty line
// (splitting paragraphs apart, or ending the paragraph before a line of its
// own) or a line end at the end of the text.
TEST(EditorFill, ABreakNeverLeavesAnEmptyLine) {
  struct Case {
    const char* name;
    std::string keys;
    std::string text;
    std::size_t cursor;
  };
  const std::string a77(77, 'a'), x77(77, 'x');
  const std::vector<Case> cases = {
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
  }
}

}  // namespace
}  // namespace tolvar
