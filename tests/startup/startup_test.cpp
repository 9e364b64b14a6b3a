// The program's start-up on the headless display: the missing concordance,
// the title line, the loading meter, the end through the main menu, and the
// end through the tear-down after a termination request.
#include "shell/startup.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/concordance.h"
#include "core/notice.h"
#include "core/word_table.h"
#include "tests/fixtures/fixtures.h"
#include "tests/support/manual_clock.h"
#include "tests/support/screen_harness.h"
#include "ui/keys.h"
#include "ui/progress_meter.h"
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

// The King James vocabulary takes the meter to 100 %; with a clock that
// stands still while it loads, the meter is drawn at its two ends alone, and
// its last look before the main screen is the full bar.
TEST(StartupTest, TheLoadingMeterEndsFullBeforeTheMainScreen) {
  TOLVAR_REQUIRE_KJV();
  ScreenHarness h;
  namespace fs = std::filesystem;
  for (const auto& entry : fs::directory_iterator(testing::kjvDataDir())) {
    const std::string name = entry.path().filename().string();
    if (name == kConcordanceName || name.size() <= kMaxBookFileName) fs::create_symlink(entry.path(), name);
  }
  test::ManualClock clock;
  h.display().setRecordPresents(true);
  h.type("<Esc><Alt-Q>");  // the missing help file is reported first
  ASSERT_TRUE(h.run([&] { EXPECT_EQ(run(h), 0); })) << h.dump();
  std::vector<const ScreenImage*> meter;
  std::size_t last = 0;
  const std::vector<ScreenImage>& shown = h.display().presentedScreens();
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (!shown[i].contains("Loading data files")) continue;
    meter.push_back(&shown[i]);
    last = i;
  }
  ASSERT_EQ(meter.size(), 2u) << "drawn at 0 % and at 100 % only";
  // The meter's bar on row 12 from column 30, the percentage below it.
  EXPECT_EQ(meter[0]->text(13, 38, 4), "  0%");
  EXPECT_EQ(meter[1]->text(13, 38, 4), "100%");
  std::string fullBar;
  for (int cell = 0; cell < kMeterBarCells; ++cell) fullBar += "71";
  EXPECT_EQ(meter[1]->attributeRow(12, 30, 30 + kMeterBarCells - 1), fullBar);
  ASSERT_LT(last + 1, shown.size());
  EXPECT_TRUE(shown[last + 1].contains("jesus")) << "the main screen follows\n" << shown[last + 1].dump();
}

// The headless display on which a termination signal arrives while the
// program waits between the verses of an output run: in the given delay.
class SignalInDelay : public test::HeadlessDisplay {
 public:
  explicit SignalInDelay(int delay) : signalAt_(delay) {}
  void delay(int ms) override {
    HeadlessDisplay::delay(ms);
    if (delayCount() == signalAt_) requestTermination(SIGTERM);
  }

 private:
  int signalAt_;
};

// Verses enough that an output run on the screen goes on long after the signal.
std::vector<std::string> manyVerses() {
  std::vector<std::string> verses;
  for (int v = 1; v <= 30; ++v) verses.push_back("Gen 1:" + std::to_string(v) + " And God saw the light.");
  return verses;
}

TEST(StartupTest, TerminationEndsTheRunThroughTheTearDown) {
  struct Case {
    const char* name;
    const char* keys;
    int signalInDelay;  // 0: requested before the run
    int keysUnread;
  };
  const Case cases[] = {
      {"before the run", "<Esc>OCS<Idle:100><Esc>y", 0, 6},
      {"during an output run on the screen", "<Esc>OCS<Idle:100><Esc>y", 3, 2},
  };
  for (const Case& c : cases) {
    ScreenHarness h;
    ASSERT_TRUE(testing::buildDataSet(manyVerses())) << c.name;
    SignalInDelay display(c.signalInDelay);
    // Esc answers the missing help file's message; the pauses let the run go
    // on between its verses.
    display.addScript(c.keys);
    setTerminationFallback(
        [] { throw std::runtime_error("a key loop went on after the termination request"); });
    if (c.signalInDelay == 0) requestTermination(SIGTERM);
    int code = -1;
    ASSERT_TRUE(h.run([&] {
      std::vector<const char*> args = {"tolvar"};
      code = runOnDisplay(static_cast<int>(args.size()), args.data(), display);
    })) << c.name;
    EXPECT_EQ(code, 0) << c.name << ": runTolvar ends by the signal after this";
    EXPECT_EQ(display.delayCount(), c.signalInDelay) << c.name << ": no verse after the signal";
    EXPECT_EQ(display.keysLeft(), c.keysUnread) << c.name;
    EXPECT_EQ(windowCount(), 0) << c.name << ": the shell was torn down and destroyed";
  }
}

// The ends that do not return, with the program's SignalledEnd in place:
// after a termination request they run the clean-up and end the process by
// the signal; without one a fatal error still ends with code 6.
TEST(StartupTest, EndsThatDoNotReturnEndBySignalAfterARequest) {
  const auto cleanUpThen = [](const std::function<void()>& end) {
    const SignalledEnd signalledEnd;
    addFatalCleanup([] { std::fputs("clean-up ran\n", stderr); });
    end();
  };
  // A loop that ignores Esc reaches the fallback.
  EXPECT_EXIT(cleanUpThen([] {
                requestTermination(SIGTERM);
                for (;;) (void)getKey();
              }),
              ::testing::KilledBySignal(SIGTERM), "clean-up ran");
  EXPECT_EXIT(cleanUpThen([] {
                requestTermination(SIGHUP);
                fatalError("Could not find bible.ind");
              }),
              ::testing::KilledBySignal(SIGHUP), "clean-up ran");
  EXPECT_EXIT(cleanUpThen([] { fatalError("Could not find bible.ind"); }),
              ::testing::ExitedWithCode(kFatalExitCode), "clean-up ran");
}

}  // namespace
}  // namespace tolvar
