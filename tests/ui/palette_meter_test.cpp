// Palettes (built in, from colours.pal, monochrome), colour codes, and the
// progress meter.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/support/manual_clock.h"
#include "tests/support/screen_harness.h"
#include "ui/dialogs.h"
#include "ui/palette.h"
#include "ui/progress_meter.h"
#include "ui/screen.h"
#include "ui/text_window.h"

namespace tolvar {
namespace {

using test::ScreenHarness;

std::string repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// The count includes "." and ".." and the descriptor opened for the listing itself, so only the
// difference between two calls has a meaning. If the directory cannot be opened, the result is 0.
int openFileCount() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d) != nullptr) ++n;
    closedir(d);
  }
  return n;
}

struct BuiltInCase {
  bool mono;
  std::uint8_t message;
  std::uint8_t selected;
  std::uint8_t list;
};

class BuiltInPaletteTest : public ::testing::TestWithParam<BuiltInCase> {};

// No key is scripted, so the wait inside messageBox ends the run and run() returns false. The cell
// read afterwards still has the colour of the box.
TEST_P(BuiltInPaletteTest, MessageBoxAndPickListColours) {
  ScreenHarness::Options options;
  options.monochrome = GetParam().mono;
  ScreenHarness h(options);
  EXPECT_FALSE(h.run([] { messageBox("Hello"); }));
  EXPECT_EQ(h.screen().attributeAt(11, 40), GetParam().message) << h.dump();
  EXPECT_EQ(attributeOf(kColourPickSelected), GetParam().selected);
  EXPECT_EQ(attributeOf(kColourPickList), GetParam().list);
}

// An attribute has the background in its high four bits and the foreground in the low ones: 0x4F
// is bright white on red, and 0x70 is black on light grey.
INSTANTIATE_TEST_SUITE_P(Displays, BuiltInPaletteTest,
                         ::testing::Values(BuiltInCase{false, 0x4F, 0x4F, 0x1F},
                                           BuiltInCase{true, 0x07, 0x70, 0x07}),
                         [](const auto& info) { return info.param.mono ? "Mono" : "Colour"; });

// Monochrome: every entry white on black except the reversed ones (the
// selected item, entry 5) and the highlighted words, which are intense.
TEST(PaletteTest, MonochromeHighlightIsIntenseAndTheRestPlain) {
  const std::array<std::uint8_t, kPaletteSize>& mono = builtInPalette(true);
  for (int i = 0; i < kPaletteSize; ++i) {
    std::uint8_t expected = 0x07;
    if (i == kColourPickSelected || i == kColourSpare5) expected = 0x70;
    if (i == kColourHighlight) expected = 0x0F;
    EXPECT_EQ(mono[static_cast<std::size_t>(i)], expected) << "entry " << i;
  }
  EXPECT_NE(mono[kColourHighlight], mono[kColourVerse])
      << "highlighted words must differ from the verse text";
}

// Plain numbers are used here instead of the kColour names, so a renumbering of the names cannot
// hide an entry that has moved in the tables.
TEST(PaletteTest, BuiltInTablesMatchTheirEntries) {
  EXPECT_EQ(builtInPalette(false)[5], 0x71);
  EXPECT_EQ(builtInPalette(false)[9], 0x1E);
  EXPECT_EQ(builtInPalette(false)[6], 0x4F);
  EXPECT_EQ(builtInPalette(true)[5], 0x70);
  EXPECT_EQ(builtInPalette(true)[12], 0x07);
}

TEST(PaletteTest, ShortPaletteFileLeavesTheRestBlackOnBlack) {
  ScreenHarness h;
  // The file must be there before initScreen(), which reads it. Its five bytes fill entries 0 to
  // 4; the others become 0 and do not keep their built-in colours.
  h.writeFile("colours.pal", std::string("\x21\x22\x23\x24\x25", 5));
  int filesBefore = openFileCount();
  initScreen();
  EXPECT_EQ(openFileCount(), filesBefore) << "the palette file is closed after reading";
  for (int i = 0; i < 5; ++i) EXPECT_EQ(palette()[i], 0x21 + i);
  for (int i = 5; i < kPaletteSize; ++i) EXPECT_EQ(palette()[i], 0);
}

TEST(PaletteTest, FullPaletteFileWinsOverTheMonochromeDefaults) {
  ScreenHarness::Options options;
  options.monochrome = true;
  ScreenHarness h(options);
  // The text is split in two because a hexadecimal escape takes every hex digit that follows:
  // written together, the 'e' of "extra" would become part of the last \x1E. The bytes after the
  // thirteenth are surplus and must be ignored.
  h.writeFile("colours.pal",
              "\x1E\x1E\x1E\x1E\x1E\x1E\x1E\x1E\x1E\x1E\x1E\x1E\x1E"
              "extra");
  initScreen();
  for (int i = 0; i < kPaletteSize; ++i) EXPECT_EQ(palette()[i], 0x1E);
}

TEST(PaletteTest, UnreadablePaletteFileFallsBackToTheBuiltInPalette) {
  ScreenHarness h;
  // A directory of that name exists but cannot be read as a file. This must lead to the built-in
  // colours, not to the black entries of a short file.
  ASSERT_EQ(mkdir("colours.pal", 0755), 0);
  initScreen();
  EXPECT_EQ(palette(), builtInPalette(false));
}

// The attribute put into palette entry 1, the colour code looked up, and the attribute this must
// give.
struct ReverseCase {
  std::uint8_t entry;
  std::uint8_t code;
  std::uint8_t expected;
};

class ReverseTest : public ::testing::TestWithParam<ReverseCase> {};

TEST_P(ReverseTest, ReversedCodesSwapForegroundAndBackground) {
  ScreenHarness h;
  // The file has the full palette size, so no entry is filled up with 0. Entry 1 is the one that
  // the codes 0x01 and 0x81 refer to.
  std::string pal(kPaletteSize, '\x07');
  pal[1] = static_cast<char>(GetParam().entry);
  h.writeFile("colours.pal", pal);
  initScreen();
  EXPECT_EQ(attributeOf(GetParam().code), GetParam().expected);
}

// Bit 0x80 of a code asks for the swap. The old foreground loses its intensity bit when it becomes
// the background: 0x1F gives 0x71, not 0xF1. The old background moves over whole, so 0x9E gives
// 0x69.
INSTANTIATE_TEST_SUITE_P(Codes, ReverseTest,
                         ::testing::Values(ReverseCase{0x1F, 0x81, 0x71}, ReverseCase{0x9E, 0x81, 0x69},
                                           ReverseCase{0x1F, 0x01, 0x1F}, ReverseCase{0x07, 0x81, 0x70}));

TEST(PaletteTest, PutColouredCharUsesTheCodeAttribute) {
  ScreenHarness h;
  initScreen();
  putColouredChar(3, 4, kColourHighlight, 0x10);
  EXPECT_EQ(getCell(3, 4), makeCell(0x10, 0x1E));
  EXPECT_EQ(attributeOf(40), 0) << "codes beyond the palette give 0";
}

TEST(ProgressMeterTest, ThirtySevenPercent) {
  ScreenHarness h;
  test::ManualClock clock;
  {
    ProgressMeter meter("Loading data files", {.shadow = true, .showPercent = true});
    EXPECT_EQ(meter.meterWidth(), 26);
    meter.showMeter(true);
    // Showing the meter has just drawn it at 0 percent. Without a full interval on the clock, the
    // 37 would be dropped as too early.
    clock.advance(kMeterDrawIntervalMs);
    meter.setMeter(37);
    auto s = h.screen();
    // Outer window at row 10, column 27; text area from row 11, column 28.
    EXPECT_EQ(s.characterAt(10, 27), 0xC9);
    EXPECT_EQ(s.characterAt(10, 52), 0xBB);
    EXPECT_EQ(s.text(11, 28 + 3, 18), "Loading data files");
    EXPECT_EQ(s.text(12, 28 + 2, 20), std::string(20, ' '));
    // 37 percent of 20 cells is 7.4, rounded down to 7 filled cells; the other 13 have the message
    // colour. The bar consists of blanks, so only the attributes tell the two parts apart.
    EXPECT_EQ(s.attributeRow(12, 28 + 2, 28 + 8), repeat("71", 7));
    EXPECT_EQ(s.attributeRow(12, 28 + 9, 28 + 21), repeat("4F", 13));
    EXPECT_EQ(s.attributeAt(12, 28 + 1), 0x1F);
    EXPECT_EQ(s.text(13, 28 + 10, 4), " 37%");
    EXPECT_EQ(s.characterAt(11, 53), 0xDB) << "shadow right of the frame";
    // The clock has not moved since the last draw, but 100 is one of the two ends and is drawn all
    // the same.
    meter.setMeter(100);
    EXPECT_EQ(h.screen().attributeRow(12, 28 + 2, 28 + 21), repeat("71", 20));
    EXPECT_EQ(h.screen().text(13, 28 + 10, 4), "100%");
    meter.showMeter(false);
    EXPECT_EQ(h.screen().characterAt(10, 27), 0);
  }
  // The meter has gone out of scope, and its destructor must have closed the window.
  EXPECT_EQ(windowCount(), 0);
}

// "Building Menu", with 13 characters, stays at a width of 26, the same as the 18 characters of
// "Loading data files". A caption of 31 characters widens the meter to 35.
TEST(ProgressMeterTest, WidthFollowsLongCaptionsRoundedToEven) {
  ScreenHarness h;
  ProgressMeter odd(std::string(31, 'x'));
  EXPECT_EQ(odd.meterWidth(), 35);
  ProgressMeter small("Building Menu");
  EXPECT_EQ(small.meterWidth(), 26);
  small.showMeter(true);
  small.setMeter(50);
  EXPECT_EQ(h.screen().text(13, 28 + 10, 4), "    ") << "no percentage without showPercent";
  EXPECT_EQ(h.screen().characterAt(11, 53), 0) << "no shadow";
}

// The meter "Building Menu" (outer width 26): its bar on row 12 from column 30.
int filledBarCells(const test::ScreenImage& s) {
  int filled = 0;
  // Filled cells are counted by their attribute, 0x71, as the characters in the bar are blanks.
  for (int c = 30; c < 30 + kMeterBarCells; ++c) filled += s.attributeAt(12, c) == 0x71 ? 1 : 0;
  return filled;
}

struct RepeatedSetCase {
  const char* name;
  bool showPercent;
  int first;
  std::vector<int> lookingTheSame;  // set after `first`: nothing to draw
  int next;                         // then this one changes the meter
  int nextFilled;                   // to this many bar cells
  const char* nextText;             // and this under the bar
};

// GoogleTest finds this function by the type of its argument, so it has to stay in the namespace
// of RepeatedSetCase. A failure then names the case instead of dumping its bytes.
void PrintTo(const RepeatedSetCase& c, std::ostream* os) { *os << c.name; }

class MeterRepeatTest : public ::testing::TestWithParam<RepeatedSetCase> {};

TEST_P(MeterRepeatTest, SetsThatChangeNothingWriteNoCells) {
  const RepeatedSetCase& c = GetParam();
  ScreenHarness h;
  // Every set comes after the meter's interval, so that each may draw.
  test::ManualClock clock;
  ProgressMeter meter("Building Menu", {.showPercent = c.showPercent});
  meter.showMeter(true);
  clock.advance(kMeterDrawIntervalMs);
  meter.setMeter(c.first);
  // Both counts are taken after the first set, so they contain the showing of the meter and that
  // first draw. Any later growth comes from the repeated sets.
  const std::uint64_t writes = cellWriteCount();
  const int presents = h.display().presentCount();
  for (int percent : c.lookingTheSame) {
    clock.advance(kMeterDrawIntervalMs);
    meter.setMeter(percent);
  }
  EXPECT_EQ(cellWriteCount(), writes);
  EXPECT_EQ(h.display().presentCount(), presents);
  clock.advance(kMeterDrawIntervalMs);
  // The last set must draw again, which shows that the quiet before it was due to the unchanged
  // look and not to a meter that had stopped drawing.
  meter.setMeter(c.next);
  EXPECT_GT(cellWriteCount(), writes);
  EXPECT_EQ(filledBarCells(h.display().presented()), c.nextFilled) << h.dump();
  EXPECT_EQ(h.display().presented().text(13, 38, 4), c.nextText);
}

// Cells are rounded down: 38 percent is 7.6 and fills 7, 99 percent fills 19. Values outside 0 to
// 100 count as the nearest end. With the percentage shown, 1 percent changes the text though no
// cell fills. Without it, 35 to 39 all look like 7 cells, and only 40 brings the eighth.
INSTANTIATE_TEST_SUITE_P(
    Meters, MeterRepeatTest,
    ::testing::Values(RepeatedSetCase{"SamePercent", true, 37, {37, 37, 37}, 38, 7, " 38%"},
                      RepeatedSetCase{"BeyondTheEnds", true, 100, {100, 250}, 99, 19, " 99%"},
                      RepeatedSetCase{"BelowZero", true, 0, {-3, 0}, 1, 0, "  1%"},
                      RepeatedSetCase{"SameBarCells", false, 35, {36, 39, 37}, 40, 8, "    "},
                      RepeatedSetCase{"EmptyBar", false, 0, {-7, 4}, 5, 1, "    "}),
    [](const auto& info) { return std::string(info.param.name); });

// One set of the meter: the clock moved on by `afterMs` first, then the
// percentage set; whether that draws, and what the meter then shows.
struct PacedSet {
  std::int64_t afterMs;
  int percent;
  bool draws;
  const char* text;  // the percentage under the bar afterwards
};

struct PacedCase {
  const char* name;
  std::vector<PacedSet> sets;  // after showMeter(true) at 0 ms
};

void PrintTo(const PacedCase& c, std::ostream* os) { *os << c.name; }

class MeterPaceTest : public ::testing::TestWithParam<PacedCase> {};

TEST_P(MeterPaceTest, DrawsAtMostOnceAnIntervalBetweenTheEnds) {
  ScreenHarness h;
  test::ManualClock clock;
  ProgressMeter meter("Building Menu", {.showPercent = true});
  meter.showMeter(true);
  for (const PacedSet& set : GetParam().sets) {
    clock.advance(set.afterMs);
    // The counts are taken anew for each set, so that every step is judged by itself.
    const std::uint64_t writes = cellWriteCount();
    const int presents = h.display().presentCount();
    meter.setMeter(set.percent);
    const std::string what = std::to_string(set.percent) + "% at " + std::to_string(clock.nowMs()) + " ms";
    EXPECT_EQ(cellWriteCount() > writes, set.draws) << what;
    // A set that draws presents the screen exactly once, and a dropped one not at all.
    EXPECT_EQ(h.display().presentCount(), presents + (set.draws ? 1 : 0)) << what;
    EXPECT_EQ(h.display().presented().text(13, 38, 4), set.text) << what;
  }
}

constexpr std::int64_t kInterval = kMeterDrawIntervalMs;

// In the first case 10 and 50 come at 1 ms and kInterval - 1 and are dropped; 60 comes at
// kInterval and is drawn. In the second, the draw at kInterval starts a new interval, so 40 is 1
// ms early and 41 is on time. Sets of 100 and 0 need no waiting, unless the meter already shows
// that end.
INSTANTIATE_TEST_SUITE_P(
    Meters, MeterPaceTest,
    ::testing::Values(
        PacedCase{"StepsWithinTheIntervalAreDropped",
                  {{1, 10, false, "  0%"}, {kInterval - 2, 50, false, "  0%"}, {1, 60, true, " 60%"}}},
        PacedCase{"TheIntervalCountsFromTheLastDraw",
                  {{kInterval, 30, true, " 30%"},
                   {kInterval - 1, 40, false, " 30%"},
                   {1, 41, true, " 41%"},
                   {kInterval * 5, 42, true, " 42%"}}},
        PacedCase{
            "TheEndsAreAlwaysDrawn",
            {{1, 100, true, "100%"}, {0, 0, true, "  0%"}, {0, 250, true, "100%"}, {0, 99, false, "100%"}}},
        PacedCase{"AnUnchangedLookNeverDraws",
                  {{kInterval, 0, false, "  0%"}, {kInterval, -4, false, "  0%"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProgressMeterTest, WorkWithinOneIntervalShowsTheEmptyAndTheFullBarOnly) {
  ScreenHarness h;
  test::ManualClock clock;
  h.display().setRecordPresents(true);
  {
    ProgressMeter meter("Loading data files", {.shadow = true, .showPercent = true});
    meter.showMeter(true);
    // The clock stands still. The 0 is already on the screen, 1 to 99 come too early, and 100 is
    // drawn as an end, so these 101 sets present one screen.
    for (int percent = 0; percent <= 100; ++percent) meter.setMeter(percent);
    meter.showMeter(false);
  }
  const std::vector<test::ScreenImage>& shown = h.display().presentedScreens();
  ASSERT_EQ(shown.size(), 3u) << "0 %, 100 % and the hidden meter";
  EXPECT_EQ(shown[0].text(13, 28 + 10, 4), "  0%");
  EXPECT_EQ(shown[0].attributeRow(12, 28 + 2, 28 + 21), repeat("4F", kMeterBarCells));
  // The meter's last look before it goes: the full bar.
  EXPECT_EQ(shown[1].text(13, 28 + 10, 4), "100%");
  EXPECT_EQ(shown[1].attributeRow(12, 28 + 2, 28 + 21), repeat("71", kMeterBarCells));
  EXPECT_FALSE(shown[2].contains("Loading data files"));
}

// Work that ends short of 100 % within one interval: the percentage dropped
// last is drawn before the meter goes, whether it is hidden or destroyed.
TEST(ProgressMeterTest, TheLastDroppedStateIsDrawnBeforeTheMeterGoes) {
  // The inner block ends the meter before the recorded screens are read, so the draw made by its
  // destructor is among them.
  for (const bool destroyed : {false, true}) {
    ScreenHarness h;
    test::ManualClock clock;
    h.display().setRecordPresents(true);
    {
      ProgressMeter meter("Building Menu", {.showPercent = true});
      meter.showMeter(true);
      // The sets are 1, 9, 17 and so on up to 97, all of them too early to be drawn. 97 percent
      // then fills 19 of the 20 cells.
      for (int percent = 1; percent <= 97; percent += 8) meter.setMeter(percent);
      if (!destroyed) meter.showMeter(false);
    }
    const std::vector<test::ScreenImage>& shown = h.display().presentedScreens();
    ASSERT_GE(shown.size(), 2u) << destroyed;
    EXPECT_EQ(shown[0].text(13, 38, 4), "  0%") << destroyed;
    EXPECT_EQ(shown[1].text(13, 38, 4), " 97%") << destroyed;
    EXPECT_EQ(filledBarCells(shown[1]), 19) << destroyed;
    // Hiding the meter presents the screen without it as a third image. Destroying it presents the
    // last percentage but not the emptied screen.
    EXPECT_EQ(shown.size(), destroyed ? 2u : 3u) << "then only the hidden meter";
  }
}

TEST(ProgressMeterTest, ShowingAgainRedrawsTheBar) {
  ScreenHarness h;
  ProgressMeter meter("Building Menu", {.showPercent = true});
  meter.showMeter(true);
  meter.showMeter(false);
  // The percentage is the same as at the first showing, yet the bar must be drawn again. A meter
  // that went by the unchanged look alone would leave the new window without a bar.
  meter.showMeter(true);
  // The bar at 0 percent: 20 cells in the message colour, not the window's.
  EXPECT_EQ(h.display().presented().attributeRow(12, 30, 30 + kMeterBarCells - 1), repeat("4F", 20));
  EXPECT_EQ(h.display().presented().text(13, 38, 4), "  0%");
}

}  // namespace
}  // namespace tolvar
