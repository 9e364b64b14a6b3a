// The program's start-up on the headless display: the missing concordance,
// the title line, the loading meter and the end through the main menu.
#include "shell/startup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/notice.h"
#include "tests/fixtures/fixtures.h"
#include "tests/support/screen_harness.h"
#include "ui/screen.h"
#include "ui/text_window.h"

namespace tolvar {
namespace {

using test::ScreenHarness;
using test::ScreenImage;

const std::vector<std::string> kVerses = {
    "Gen 1:1 In the beginning God created the heaven and the earth.",
    "Gen 1:2 And Jesus wept.",
};

int run(ScreenHarness& h, std::vector<const char*> args = {}) {
  args.insert(args.begin(), "tolvar");
  return runOnDisplay(static_cast<int>(args.size()), args.data(), h.display());
}

// The first frame (screen at a wait for a key) that shows the text, or null.
const ScreenImage* frameWith(const std::vector<ScreenImage>& frames, const std::string& text) {
  for (const ScreenImage& f : frames) {
    if (f.contains(text)) return &f;
  }
  return nullptr;
}

TEST(StartupTest, MissingBibleIndIsFatalWithCodeSix) {
  ScreenHarness h;
  testing::FatalTrap trap;
  h.type("<Esc><Esc><Esc>");
  int code = -1;
  try {
    run(h);
  } catch (const testing::FatalExit& e) {
    code = e.code;
  }
  EXPECT_EQ(code, kFatalExitCode);
  const ScreenImage* shown = frameWith(h.display().frames(), "Could not find bible.ind : Press any key");
  ASSERT_NE(shown, nullptr) << h.dump();
  EXPECT_EQ(shown->rowBytes(11).find("Could not find bible.ind"), 19u);
  EXPECT_FALSE(shown->cursorVisible());
  EXPECT_EQ(shown->text(0, 0, 23), "             tolvar 1.0") << "the title line is already up";
}

TEST(StartupTest, LoadsWithTheMeterShowsTheTitleAndEndsWithCodeZero) {
  ScreenHarness h;
  ASSERT_TRUE(testing::buildDataSet(kVerses));
  h.display().setRecordPresents(true);
  h.type("<Esc><Alt-Q>");  // the missing help file is reported first
  int code = -1;
  ASSERT_TRUE(h.run([&] { code = run(h, {"-Etxt", "-s"}); })) << h.dump();
  EXPECT_EQ(code, 0);
  EXPECT_NE(frameWith(h.display().presentedScreens(), "Loading data files"), nullptr)
      << "the meter is shown while the vocabulary loads";
  ASSERT_FALSE(h.display().frames().empty());
  const ScreenImage& menu = h.display().frames().back();
  EXPECT_EQ(menu.row(0).rfind("             tolvar 1.0", 0), 0u) << menu.dump();
  EXPECT_EQ(menu.attributeRow(0, 0, 3), "71717171") << "colour 0 reversed";
  EXPECT_FALSE(menu.cursorVisible());
  EXPECT_TRUE(menu.contains("jesus")) << menu.dump();
  EXPECT_EQ(windowCount(), 0) << "every window was closed at the end";
}

}  // namespace
}  // namespace tolvar
