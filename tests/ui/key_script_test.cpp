// The key-script notation of the headless harness.
#include "tests/support/key_script.h"

#include <gtest/gtest.h>

#include "tests/support/screen_harness.h"
#include "ui/keys.h"

namespace tolvar {
namespace {

using test::parseKeys;
using test::parseScript;
using test::ScriptError;

// A capital letter has the scan code of the small one, and only the low byte differs: 'G' is
// 0x2247. The two names in brackets each give one key, so there are nine in all.
TEST(KeyScriptTest, PlainCharactersAndNamedKeys) {
  std::vector<Key> keys = parseKeys("Gen 1:1<Enter><Alt-Q>");
  std::vector<Key> expected = {0x2247, 0x1265, 0x316E, 0x3920, 0x0231, 0x273A, 0x0231, kKeyEnter, kKeyAltQ};
  EXPECT_EQ(keys, expected);
}

TEST(KeyScriptTest, NamesOfTheKeysTheProgramUses) {
  EXPECT_EQ(parseKeys("<Esc><F1><Up><PgDn><Alt-S><Ctrl-Y><Shift-F2><Alt-=>"),
            (std::vector<Key>{kKeyEsc, kKeyF1, kKeyUp, kKeyPgDn, kKeyAltS, 0x1519, 0x5500, kKeyAltEquals}));
  // Names are matched without regard to case.
  EXPECT_EQ(parseKeys("<enter><ESC><ctrl-left><Ctrl-Right><Home><End><PgUp><Ins><Del><Tab><BS>"),
            (std::vector<Key>{kKeyEnter, kKeyEsc, kKeyCtrlLeft, kKeyCtrlRight, kKeyHome, kKeyEnd, kKeyPgUp,
                              kKeyInsert, kKeyDelete, kKeyTab, kKeyBackspace}));
  // '<' opens a name, so the character itself has to be written as <lt>. A key can also be given
  // by its hexadecimal code, here 0x1C0D for Enter.
  EXPECT_EQ(parseKeys("<F10><Alt-F1><Ctrl-F3><0x1C0D><lt><gt>é"),
            (std::vector<Key>{kKeyF10, 0x6800, 0x6000, kKeyEnter, 0x333C, 0x343E, 0x0082}));
}

TEST(KeyScriptTest, PausesAndErrors) {
  // A pause is a step of its own, which makes four steps here. Without a number it counts as 1,
  // and 0 is refused as an error.
  auto steps = parseScript("a<Idle:3>b<Idle>");
  ASSERT_EQ(steps.size(), 4u);
  EXPECT_EQ(steps[1].idle, 3);
  EXPECT_EQ(steps[3].idle, 1);
  EXPECT_THROW(parseScript("<Nope>"), ScriptError);
  EXPECT_THROW(parseScript("<Enter"), ScriptError);
  EXPECT_THROW(parseScript("<Idle:0>"), ScriptError);
}

// Keys are compared, not texts, so a key may come back under a different spelling as long as it
// parses to the same code.
TEST(KeyScriptTest, KeyNamesReadBack) {
  for (const char* script : {"<Enter>", "<Alt-Q>", "<Ctrl-Y>", "<Shift-F2>", "<F7>", "x", "<0x8300>"}) {
    std::vector<Key> keys = parseKeys(script);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(parseKeys(test::keyName(keys[0])), keys) << script;
  }
}

TEST(KeyScriptTest, PausesHideKeysFromPeeksButNotFromWaits) {
  test::ScreenHarness h;
  // Each peek uses up one count of a pause: two find nothing, and the third sees 'a' without
  // taking it. A wait passes over the pause before 'b'. The next wait finds the script at its end,
  // and run() returns false.
  h.type("<Idle:2>a<Idle>b");
  EXPECT_EQ(peekKey(), 0);
  EXPECT_EQ(peekKey(), 0);
  EXPECT_EQ(peekKey(), keyFromCharacter('a'));
  EXPECT_EQ(getKey(), keyFromCharacter('a'));
  ASSERT_TRUE(h.run([] { EXPECT_EQ(getKey(), keyFromCharacter('b')); }));
  EXPECT_FALSE(h.run([] { getKey(); }));
  EXPECT_EQ(peekKey(), 0) << "a look after the end finds nothing and does not throw";
}

}  // namespace
}  // namespace tolvar
