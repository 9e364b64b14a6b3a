// Saving the quick keys from a running shell while the disk fails: the main
// menu's tolvar.qck and the editor's quarnide.qck, each write, sync, rename
// and close of the save failing in turn. The failure is shown, the file is
// the old one or the new one, nothing is left beside it, and the next save
// works.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fixtures/fixtures.h"
#include "tests/shell/shell_session.h"

namespace tolvar::test {
namespace {

using tolvar::testing::FaultyFileSystem;

constexpr char kSaveFailed[] = "Unable to create macro file : Press any key";

std::vector<std::uint8_t> bytesOf(const QuickKeyTable& table) {
  const auto image = table.toBytes();
  return {image.begin(), image.end()};
}

// Gives F3 a recording that run `round` has not had before.
void recordAnew(QuickKeyTable& table, int round) {
  QuickKeyRecord& record = table.record(2);
  record.count = 1;
  record.keys[0] = static_cast<Key>(0x1E00 + round);
}

TEST(QuickKeySave, EveryFailingCallOfTheSaveIsShownAndKeepsTheOldFile) {
  struct Case {
    const char* what;
    const char* file;
    const char* open;   // keys that open the reader's place once
    const char* enter;  // keys that go back there before each save
    bool editorReader;
  };
  const Case cases[] = {
      {"the main menu's quick keys", kMainQuickKeyFile, "", "", false},
      {"the editor's quick keys", kEditorQuickKeyFile, "Eqk<Enter>y<Esc>", "E<Enter>", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ShellSession s;
    ASSERT_TRUE(s.start());
    s.menu(c.open);
    QuickKeyTable& table = c.editorReader ? s->editorKeys.table() : s->mainKeys.table();
    const std::string save = std::string(c.enter) + "<Alt-=>S";
    int round = 0;
    recordAnew(table, ++round);
    s.menu(save);  // the first file, to be kept by the failing saves
    ASSERT_EQ(tolvar::testing::readFile(c.file), bytesOf(table));
    const std::vector<std::string> names = tolvar::testing::namesIn(".");
    for (const tolvar::testing::FileCall kind : tolvar::testing::kSaveCalls) {
      const int failures = tolvar::testing::failEachCallInTurn(kind, [&](FaultyFileSystem& fs, int) {
        const std::vector<std::uint8_t> old = tolvar::testing::readFile(c.file);
        recordAnew(table, ++round);
        {
          ScopedFileSystem scoped(fs);
          s.menu(save);
        }
        if (!fs.nthFailed()) {
          EXPECT_FALSE(s.screen().contains(kSaveFailed)) << s.screen().dump();
          EXPECT_EQ(tolvar::testing::readFile(c.file), bytesOf(table));
          return;
        }
        EXPECT_TRUE(s.screen().contains(kSaveFailed)) << s.screen().dump();
        // The folder's sync after the rename failing: the new file is in
        // place, but the save is not known to be on the disk.
        EXPECT_EQ(tolvar::testing::readFile(c.file), fs.renames == 1 ? bytesOf(table) : old);
        EXPECT_EQ(tolvar::testing::namesIn("."), names);
        // The session goes on, and saving again works.
        s.menu(save);
        EXPECT_FALSE(s.screen().contains(kSaveFailed)) << s.screen().dump();
        EXPECT_EQ(tolvar::testing::readFile(c.file), bytesOf(table));
      });
      // 220 bytes are one write; the temporary file is synced, closed and
      // renamed once, and the folder synced and closed after the rename.
      const bool twice = kind == tolvar::testing::FileCall::sync || kind == tolvar::testing::FileCall::close;
      EXPECT_EQ(failures, twice ? 2 : 1) << fileCallName(kind);
    }
  }
}

}  // namespace
}  // namespace tolvar::test
