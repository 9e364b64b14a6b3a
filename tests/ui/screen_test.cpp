// The cell screen: scrolling, frames, rectangles, start-up and the cursor stack.
#include "ui/screen.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/screen_harness.h"
#include "ui/display.h"
#include "ui/keys.h"
#include "ui/text_window.h"

namespace tolvar {
namespace {

using test::ScreenHarness;

// Each row gets its own letter, 'A' for row 0 and 'C' for row 2, so a test can tell from the text
// where a row came from. Bottom and right are included.
void fillNumbered(int top, int left, int bottom, int right) {
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c) putCell(r, c, makeCell(static_cast<std::uint8_t>('A' + r), 0x07));
  }
}

TEST(ScreenTest, ScrollUpByOneMovesRowsAndClearsTheLast) {
  ScreenHarness h;
  fillNumbered(2, 10, 5, 14);
  // The arguments are lines, top, left, bottom, right and attribute. Rows 2 to 5 hold C, D, E and
  // F; after one line, row 2 has the D's, row 4 the F's, and row 5 is blank in 0x1F.
  scrollUp(1, 2, 10, 5, 14, 0x1F);
  EXPECT_EQ(h.screen().text(2, 10, 5), "DDDDD");
  EXPECT_EQ(h.screen().text(4, 10, 5), "FFFFF");
  EXPECT_EQ(h.screen().text(5, 10, 5), "     ");
  EXPECT_EQ(h.screen().attributeRow(5, 10, 14), "1F1F1F1F1F");
  EXPECT_EQ(getCell(2, 9), 0) << "nothing outside the rectangle moves";
}

TEST(ScreenTest, ScrollUpByTheHeightClearsAndBeyondItChangesNothing) {
  ScreenHarness h;
  fillNumbered(2, 10, 5, 14);
  // The rectangle has four rows, so 5 lines is more than its height and does nothing, while
  // exactly 4 clears all of it. The clearing call comes last because the two before it must find
  // the letters still in place.
  scrollUp(5, 2, 10, 5, 14, 0x1F);
  EXPECT_EQ(h.screen().text(2, 10, 5), "CCCCC") << "lines > height leaves it unchanged";
  scrollUp(0, 2, 10, 5, 14, 0x1F);
  EXPECT_EQ(h.screen().text(5, 10, 5), "FFFFF") << "0 lines changes nothing";
  scrollUp(4, 2, 10, 5, 14, 0x4F);
  for (int r = 2; r <= 5; ++r) {
    EXPECT_EQ(h.screen().text(r, 10, 5), "     ");
    EXPECT_EQ(h.screen().attributeRow(r, 10, 14), "4F4F4F4F4F");
  }
}

TEST(ScreenTest, ShadowFrameTakesTheBackgroundOfTheBottomRightCell) {
  ScreenHarness h;
  // The shadow takes its colour from this cell, so it has to be written before the frame is drawn.
  // Background 1 with foreground 0 gives 0x10 for the whole frame, and the 0x4F passed in is not
  // used.
  putCell(8, 30, makeCell('x', 0x1F));
  drawFrame(FrameStyle::shadow, 0x4F, 3, 20, 30, 8);
  EXPECT_EQ(h.screen().attributeAt(8, 30), 0x10);
  EXPECT_EQ(h.screen().attributeAt(3, 20), 0x10);
  // The bottom row is made of upper half blocks (0xDF), the other sides of full blocks (0xDB).
  EXPECT_EQ(h.screen().characterAt(8, 30), 0xDF);
  EXPECT_EQ(h.screen().characterAt(3, 30), 0xDB);
  EXPECT_EQ(h.screen().characterAt(5, 30), 0xDB);
  EXPECT_EQ(h.screen().characterAt(8, 25), 0xDF);
}

TEST(ScreenTest, DoubleFrameDrawsCornersAndSides) {
  ScreenHarness h;
  drawFrame(FrameStyle::doubleLine, 0x1F, 1, 1, 6, 4);
  EXPECT_EQ(h.screen().text(1, 1, 6), "╔════╗");
  EXPECT_EQ(h.screen().text(2, 1, 6), "║    ║");
  EXPECT_EQ(h.screen().text(4, 1, 6), "╚════╝");
  EXPECT_EQ(h.screen().textBytes(4, 1, 1), "\xC8");
  EXPECT_EQ(h.screen().attributeAt(2, 6), 0x1F);
}

TEST(ScreenTest, SaveAndRestoreRectangleRoundTrip) {
  ScreenHarness h;
  fillNumbered(0, 0, 24, 79);
  std::vector<Cell> saved(3 * 4);
  // saveRect and restoreRect take right before bottom, whereas fillRect takes bottom before right.
  // Both calls mean rows 10 to 12 and columns 20 to 23, which are the 12 cells of the buffer.
  saveRect(saved.data(), 10, 20, 23, 12);
  fillRect(makeCell('.', 0x70), 10, 20, 12, 23);
  EXPECT_EQ(h.screen().text(11, 20, 4), "....");
  restoreRect(saved.data(), 10, 20, 23, 12);
  // The text starts one column before the rectangle and ends one after it, so a restore that is
  // shifted sideways would show.
  EXPECT_EQ(h.screen().text(10, 19, 6), "KKKKKK");
  EXPECT_EQ(h.screen().text(12, 20, 4), "MMMM");
}

TEST(ScreenTest, WritesOutsideTheScreenAreDropped) {
  ScreenHarness h;
  putCell(25, 0, makeCell('x', 7));
  putCell(-1, 5, makeCell('x', 7));
  // A rectangle that reaches over the edge is cut to the screen and not refused: columns 70 to 79
  // of the last row are still filled.
  fillRect(makeCell('y', 7), 23, 70, 30, 90);
  EXPECT_EQ(getCell(30, 0), 0);
  EXPECT_EQ(h.screen().text(24, 70, 10), "yyyyyyyyyy");
}

TEST(ScreenTest, InitScreenRunsOnceEvenAfterTheLastWindowClosed) {
  ScreenHarness h;
  // These answers of the display are asked for when the first window starts the screen. The second
  // window must find the screen already started and leave the cursor at 20, 5.
  h.display().setInitialCursor(CursorState{20, 5, kCursorNormalColour});
  { TextWindow w(0, Rect{0, 0, 10, 3}, {.framed = true, .show = true}); }
  EXPECT_TRUE(screenInitialised());
  // A different display answer now must not be picked up by a second start.
  h.display().setMonochrome(true);
  h.display().setInitialCursor(CursorState{1, 1, kCursorNormalMono});
  { TextWindow w(0, Rect{0, 0, 10, 3}, {.framed = true, .show = true}); }
  EXPECT_FALSE(monochromeDisplay());
  EXPECT_EQ(hardwareCursor().row, 20);
  EXPECT_EQ(hardwareCursor().column, 5);
}

struct CursorShapeCase {
  bool mono;
  std::uint16_t normal;
};

class CursorShapeTest : public ::testing::TestWithParam<CursorShapeCase> {};

TEST_P(CursorShapeTest, CursorStackAppliesNormalAndHiddenShapes) {
  ScreenHarness::Options options;
  options.monochrome = GetParam().mono;
  ScreenHarness h(options);
  initScreen();
  setCursorShape(0x0001);  // a marker: left alone unless a state is applied
  pushCursor(false);       // same as the base entry: nothing applied
  EXPECT_EQ(hardwareCursor().shape, 0x0001);
  pushCursor(true);
  EXPECT_EQ(hardwareCursor().shape, kCursorHidden);
  pushCursor(true);
  setCursorShape(0x0002);
  popCursor();  // back to an equal state: untouched
  EXPECT_EQ(hardwareCursor().shape, 0x0002);
  // This pop goes from hidden to the visible state of the first push. The states differ, so the
  // normal shape is applied and replaces the marker.
  popCursor();
  EXPECT_EQ(hardwareCursor().shape, GetParam().normal);
  popCursor();
  EXPECT_EQ(cursorLevel(), 0);
  popCursor();  // at the base: nothing
  EXPECT_EQ(cursorLevel(), 0);
}

INSTANTIATE_TEST_SUITE_P(Displays, CursorShapeTest,
                         ::testing::Values(CursorShapeCase{false, 0x0607}, CursorShapeCase{true, 0x0B0C}),
                         [](const auto& info) { return info.param.mono ? "Mono" : "Colour"; });

TEST(ScreenTest, CursorStackBeyondItsSizeStaysBalanced) {
  ScreenHarness h;
  initScreen();
  // The base entry takes one place, so this many pushes fill the stack.
  for (int i = 0; i < kCursorStackSize - 1; ++i) pushCursor(i % 2 == 0);
  EXPECT_EQ(cursorLevel(), kCursorStackSize - 1);
  std::uint16_t shape = hardwareCursor().shape;
  // Pushes beyond the stack are not stored but are counted, so that the same number of pops is
  // ignored. Without the count, the five pops below would remove entries that belong to outer
  // callers.
  for (int i = 0; i < 5; ++i) pushCursor(i % 2 != 0);  // not stored
  EXPECT_EQ(cursorLevel(), kCursorStackSize - 1);
  EXPECT_EQ(hardwareCursor().shape, shape);
  for (int i = 0; i < 5; ++i) popCursor();  // the ignored ones
  EXPECT_EQ(cursorLevel(), kCursorStackSize - 1);
  for (int i = 0; i < kCursorStackSize - 1; ++i) popCursor();
  EXPECT_EQ(cursorLevel(), 0);
  EXPECT_EQ(hardwareCursor().shape, kCursorNormalColour);
}

TEST(ScreenTest, WaitingForAKeyPresentsTheScreenFirst) {
  ScreenHarness h;
  h.type("x");
  putCell(0, 0, makeCell('Q', 0x1F));
  // The count is taken after the cell is written but before the wait, so the one extra present can
  // only come from getKey().
  int before = h.display().presentCount();
  ASSERT_TRUE(h.run([] { getKey(); }));
  EXPECT_EQ(h.display().presentCount(), before + 1);
  EXPECT_EQ(h.display().presented().text(0, 0, 1), "Q");
  EXPECT_EQ(h.display().frames().back().text(0, 0, 1), "Q");
  peekKey();
  EXPECT_EQ(h.display().presentCount(), before + 1) << "nothing changed: nothing presented";
}

TEST(ScreenTest, DelayFlushesAndWaitsWithoutRealTime) {
  ScreenHarness h;
  putCell(0, 0, makeCell('Z', 0x1F));
  // The wait is added up by the test display and not slept, so the test takes no real time.
  delayMs(250);
  EXPECT_EQ(h.display().presented().text(0, 0, 1), "Z");
  EXPECT_EQ(h.display().totalDelayMs(), 250);
}

TEST(ScreenTest, MouseClicksComeThroughTheirOwnQuery) {
  ScreenHarness h;
  // This has to be set before initScreen(), so that the start-up finds the mouse.
  h.display().setMouseAvailable(true);
  initScreen();
  EXPECT_TRUE(mousePresent());
  enableMouseClicks(true);
  EXPECT_TRUE(h.display().mouseReporting());
  MouseClick click;
  EXPECT_FALSE(readMouseClick(click));
  // The click is queued before the key and read first, yet getKey() afterwards still returns
  // Enter. Neither queue holds up the other.
  pushMouseClick(MouseClick{11, 20, MouseButton::left});
  pushKey(kKeyEnter);
  waitForKeyOrClick();  // something is queued: returns at once
  ASSERT_TRUE(readMouseClick(click));
  EXPECT_EQ(click.row, 11);
  EXPECT_EQ(click.column, 20);
  EXPECT_EQ(getKey(), kKeyEnter) << "keys and clicks are queued apart";
  enableMouseClicks(false);
  EXPECT_FALSE(h.display().mouseReporting());
}

TEST(ScreenTest, HandingTheTerminalOverFlushesSuspendsAndRedrawsAfterwards) {
  ScreenHarness h;
  putCell(0, 0, makeCell('A', 0x07));
  // A key and a click are queued beforehand so that the checks below can see them thrown away.
  pushKey(kKeyEnter);
  pushMouseClick(MouseClick{1, 1, MouseButton::left});
  {
    // The constructor hands the terminal over and the destructor takes it back, so the object
    // needs a name: an unnamed one would be destroyed at the end of this statement.
    const TerminalHandOver handOver;
    // The screen went out before the terminal was handed over.
    EXPECT_EQ(h.display().presented().text(0, 0, 1), "A");
    EXPECT_EQ(h.display().suspendCount(), 1);
    EXPECT_EQ(h.display().resumeCount(), 0);
  }
  EXPECT_EQ(h.display().resumeCount(), 1);
  // Nothing typed before reaches the program afterwards, and the next
  // flush draws the screen again though nothing in it changed.
  EXPECT_EQ(queuedKeyCount(), 0);
  MouseClick click;
  EXPECT_FALSE(readMouseClick(click));
  const int presents = h.display().presentCount();
  // No cell has changed since the flush before the handover, and normally nothing would be
  // presented. After it the terminal may show anything, so the whole screen counts as changed.
  refreshScreen();
  EXPECT_EQ(h.display().presentCount(), presents + 1);
}

}  // namespace
}  // namespace tolvar
