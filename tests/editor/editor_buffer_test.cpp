// The editor's buffer and files: loading (line ends, Ctrl-Z, tabs, the size
// limit), filling on load, insertion under the reserve rule, saving, and the
// note editor over a caller's buffer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/text_editor.h"
#include "tests/fixtures/fixtures.h"
#include "tests/support/screen_harness.h"

namespace tolvar {
namespace {

using test::ScreenHarness;

std::string readAll(const std::string& path) {
  std::vector<std::uint8_t> bytes = testing::readFile(path);
  return std::string(bytes.begin(), bytes.end());
}

TEST(EditorLoad, SmokeOpensAFileAndFillsIt) {
  ScreenHarness h;
  h.writeFile("a.DOC", "one\ntwo\n");
  TextEditor editor(60, keyboard());
  editor.setFileName("a.DOC");
  h.type("<Enter><Esc>");
  ASSERT_TRUE(h.run([&] { editor.run(EditorMode::edit); }));
  EXPECT_EQ(editor.text(), "one two\r\n");
}

}  // namespace
}  // namespace tolvar
