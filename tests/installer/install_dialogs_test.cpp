// The installer's dialogs: clicks in zones, the message box, the text
// prompt's editing and the zone list's growth and overflow.
#include "installer/install_dialogs.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/screen_harness.h"
#include "ui/screen.h"

namespace tolvar::installer {
namespace {

using test::ScreenHarness;

// A harness with a mouse and a clean zone list.
class DialogTest : public ::testing::Test {
 protected:
  DialogTest() {
    resetInstallerDialogs();
    harness.display().setMouseAvailable(true);
    harness.display().setMouseReporting(true);
  }
  ~DialogTest() override { resetInstallerDialogs(); }

  ScreenHarness harness;
};

// "Wrong Disk!" (11 characters): width 29 at column 25, rows 10 to 12; the
// text area is row 11, columns 26 to 52; the close box is (10, 25).
TEST_F(DialogTest, AClickInsideTheMessageBoxOrOnItsCloseBoxEndsItAndNothingElseDoes) {
  struct Case {
    const char* clicks;
    bool ends;
  } cases[] = {
      {"<Click:11,26>", true},  {"<Click:11,52>", true},  {"<RightClick:11,40>", true},
      {"<Click:10,25>", true},  {"<Click:10,26>", false}, {"<Click:12,40>", false},
      {"<Click:11,25>", false}, {"<Click:11,53>", false}, {"<Click:3,3>", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clicks);
    harness.type(c.clicks);
    EXPECT_EQ(harness.run([] { messageBox("Wrong Disk!"); }), c.ends);
    harness.display().clear();
    EXPECT_EQ(clickZones().count(), 0u);  // the box took its zones with it
  }
}

TEST_F(DialogTest, TheMessageBoxShowsItsTextAndCloseBoxWithTheCursorHidden) {
  harness.type("");
  EXPECT_FALSE(harness.run([] { messageBox("Wrong Disk!"); }));
  const test::ScreenImage screen = harness.screen();
  EXPECT_EQ(screen.text(11, 26, 27), "Wrong Disk! : Press any key");
  EXPECT_EQ(screen.characterAt(10, 25), kCloseBoxCharacter);
  EXPECT_EQ(screen.attributeAt(10, 25), screen.attributeAt(10, 26));
  EXPECT_FALSE(screen.cursorVisible());
}

TEST_F(DialogTest, AClickGivesTheKeyOfTheNewestZoneThatHoldsIt) {
  Key key = 0;
  harness.type("<Click:5,5><Click:11,30><Click:10,20><Click:11,30>x");
  ASSERT_TRUE(harness.run([&] {
    DialogWindow back(7, Rect{10, 20, 20, 3}, {.framed = true});
    back.setTextAreaKey(kKeyEnter);
    back.setCloseBoxKey(kKeyEsc);
    (void)back.showWindow();
    {
      DialogWindow front(7, Rect{9, 25, 10, 5}, {.framed = true});
      front.setTextAreaKey(kKeyF2);
      (void)front.showWindow();
      key = waitForInput();  // (5, 5) is outside every zone; (11, 30) in both
      EXPECT_EQ(key, kKeyF2);
    }
    key = waitForInput();  // the close box of the window behind
    EXPECT_EQ(key, kKeyEsc);
    key = waitForInput();  // the front window is gone: the back one's area
    EXPECT_EQ(key, kKeyEnter);
  }));
  EXPECT_EQ(harness.keysLeft(), 1);
}

TEST_F(DialogTest, WithoutAMouseClicksAreNeverLookedForAndKeysWorkAlone) {
  harness.display().setMouseAvailable(false);
  harness.type("<Click:11,30><Enter>");
  ASSERT_TRUE(harness.run([] { messageBox("Wrong Disk!"); }));
  EXPECT_EQ(harness.keysLeft(), 0);
}

// "Path to install to" (18) with field length 30: width 52 at column 14;
// row 11: caption from column 15, the field marks at 34 and 64, the text
// from 35 (at most 29 characters).
TEST_F(DialogTest, ThePromptEditsAtTheEndAndKeepsAtMost29Characters) {
  struct Case {
    const char* keys;
    const char* initial;
    bool accepted;
    std::string text;
  } cases[] = {
      {"<Enter>", "C:\\TOLVAR", true, "C:\\TOLVAR"},
      {"<BS><BS>X<Enter>", "C:\\TOLVAR", true, "C:\\TOLVX"},
      {"<BS><BS>ab<Enter>", "", true, "ab"},
      {"<Left><Tab><F1><Ctrl-A>a<Enter>", "", true, "a"},
      {"abcdefghijklmnopqrstuvwxyz0123456789<Enter>", "", true, "abcdefghijklmnopqrstuvwxyz012"},
      {"d:\\x<Esc>", "", false, "d:\\x"},
      {"ab<Click:10,14>", "", false, "ab"},
      {"ab<Click:11,40><Enter>", "", true, "ab"},  // the text area is no zone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    harness.type(c.keys);
    std::string text = c.initial;
    bool accepted = !c.accepted;
    ASSERT_TRUE(harness.run([&] {
      KeySource keys;
      accepted = textPrompt(keys, "Path to install to", 30, text);
    }));
    EXPECT_EQ(accepted, c.accepted);
    EXPECT_EQ(text, c.text);
    harness.display().clear();
  }
}

TEST_F(DialogTest, ThePromptShowsCaptionFieldAndCursorAfterTheText) {
  harness.type("");
  std::string text = "C:\\TOLVAR";
  EXPECT_FALSE(harness.run([&] {
    KeySource keys;
    (void)textPrompt(keys, "Path to install to", 30, text);
  }));
  const test::ScreenImage screen = harness.screen();
  EXPECT_EQ(screen.text(11, 15, 19), "Path to install to ");
  EXPECT_EQ(screen.characterAt(11, 34), 0x10);
  EXPECT_EQ(screen.text(11, 35, 29), "C:\\TOLVAR                    ");
  EXPECT_EQ(screen.characterAt(11, 64), 0x11);
  EXPECT_EQ(screen.characterAt(10, 14), kCloseBoxCharacter);
  EXPECT_TRUE(screen.cursorVisible());
  EXPECT_EQ(screen.cursor().row, 11);
  EXPECT_EQ(screen.cursor().column, 44);
}

TEST_F(DialogTest, QueuedKeysComeBeforeTheKeyboard) {
  harness.type("c<Enter>");
  std::string text;
  ASSERT_TRUE(harness.run([&] {
    KeySource keys;
    keys.queueKey(keyFromCharacter('a'));
    keys.queueKey(keyFromCharacter('b'));
    EXPECT_TRUE(textPrompt(keys, "Path to install from", 30, text));
  }));
  EXPECT_EQ(text, "abc");
}

TEST_F(DialogTest, TheZoneListDoublesItsRoomAndOnOverflowKeepsThe7900Newest) {
  ClickZoneList& zones = clickZones();
  auto add = [&](int n) {
    for (int i = 0; i < n; ++i) {
      const Key key = static_cast<Key>(zones.count() + 1);
      zones.insert(ClickZone{0, 0, 0, 0, 99, key});
    }
  };
  // The pause (a look for a click, then one for a key) makes the box wait,
  // so that its screen is kept.
  harness.type("<Idle:2><Enter>");
  ASSERT_TRUE(harness.run([&] {
    add(1);
    EXPECT_EQ(zones.room(), 8u);
    add(8);
    EXPECT_EQ(zones.room(), 16u);
    add(8192 - 9);
    EXPECT_EQ(zones.count(), 8192u);
    EXPECT_EQ(zones.room(), 8192u);
    EXPECT_EQ(harness.keysLeft(), 1);  // no message yet
    zones.insert(ClickZone{0, 0, 0, 0, 99, 0xABCD});
  }));
  EXPECT_EQ(harness.keysLeft(), 0);
  ASSERT_FALSE(harness.display().frames().empty());
  EXPECT_TRUE(harness.display().frames().back().contains("List Overflow - Items Lost : Press any key"));
  EXPECT_EQ(zones.count(), 7901u);
  EXPECT_EQ(zones.room(), 8192u);
  EXPECT_EQ(zones.at(0).key, 0xABCD);
  EXPECT_EQ(zones.at(1).key, 8192);
  EXPECT_EQ(zones.at(7900).key, 8192 - 7899);
  EXPECT_EQ(zones.keyAt(0, 0), 0xABCD);
}

}  // namespace
}  // namespace tolvar::installer
