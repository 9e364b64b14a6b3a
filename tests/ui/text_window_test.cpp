// TextWindow: geometry, saved screens, shadows, titles and text output.
#include "ui/text_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "tests/support/screen_harness.h"
#include "ui/palette.h"
#include "ui/screen.h"

namespace tolvar {
namespace {

using test::ScreenHarness;

// Fills the screen with a pattern so that restores can be checked.
void fillBackground() {
  // The letter depends on row plus column, so neighbouring cells differ both along a row and down
  // a column, and a restore that lands one cell off is noticed. Row 1, column 25 gives 26 % 26 = 0
  // and starts again at 'a'.
  for (int r = 0; r < kScreenRows; ++r) {
    for (int c = 0; c < kScreenColumns; ++c)
      putCell(r, c, makeCell(static_cast<std::uint8_t>('a' + (r + c) % 26), 0x07));
  }
}

// Compares characters, indexed by row and column as the tests index the snapshots; a test that
// cares about colours has to check attributes itself. The list must hold kScreenRows entries,
// because rows[r] is not range-checked.
bool screenEquals(const ScreenHarness& h, const std::vector<std::string>& rows) {
  for (int r = 0; r < kScreenRows; ++r) {
    if (h.screen().rowBytes(r) != rows[r]) return false;
  }
  return true;
}

// Copies each row into its own string, so later drawing does not change the result. Take it before
// opening the window whose removal is to be checked.
std::vector<std::string> snapshot(const ScreenHarness& h) {
  std::vector<std::string> rows;
  for (int r = 0; r < kScreenRows; ++r) rows.push_back(h.screen().rowBytes(r));
  return rows;
}

TEST(TextWindowTest, SmallWindowsHaveNoFrame) {
  ScreenHarness h;
  // Rect lists top, left, width, height. A frame takes two rows, so this window of height 2 would
  // have no text row left: the request is dropped and the text area is the whole rectangle.
  TextWindow w(0, Rect{23, 0, 80, 2}, {.framed = true});
  EXPECT_FALSE(w.framed());
  EXPECT_EQ(w.top(), 23);
  EXPECT_EQ(w.left(), 0);
  EXPECT_EQ(w.width(), 80);
  EXPECT_EQ(w.height(), 2);
}

TEST(TextWindowTest, FramedWindowGeometryAndFrameCells) {
  ScreenHarness h;
  // The rectangle is the outer edge. The frame takes one cell on each side, so the text area
  // starts at 3 + 1 and 23 + 1 and measures 57 - 2 by 20 - 2.
  TextWindow w(0, Rect{3, 23, 57, 20}, {.framed = true, .show = true});
  EXPECT_EQ(w.top(), 4);
  EXPECT_EQ(w.left(), 24);
  EXPECT_EQ(w.width(), 55);
  EXPECT_EQ(w.height(), 18);
  auto s = h.screen();
  // The last frame column is 23 + 57 - 1 = 79 and the last frame row is 3 + 20 - 1 = 22, so these
  // cells are the four corners and one piece of the right side.
  EXPECT_EQ(s.characterAt(3, 23), 0xC9);
  EXPECT_EQ(s.characterAt(3, 79), 0xBB);
  EXPECT_EQ(s.characterAt(22, 23), 0xC8);
  EXPECT_EQ(s.characterAt(22, 79), 0xBC);
  EXPECT_EQ(s.characterAt(10, 79), 0xBA);
  EXPECT_EQ(s.attributeAt(10, 50), 0x1F) << "colour code 0 on the built-in colour palette";
}

TEST(TextWindowTest, HidingRestoresExactlyTheSavedAreaWithShadow) {
  ScreenHarness h;
  fillBackground();
  auto before = snapshot(h);
  {
    // The frame covers rows 5 to 10 and columns 10 to 29. The shadow adds column 30 for rows 6 to
    // 11 and row 11 for columns 11 to 30, and these cells have to be saved as well.
    TextWindow w(7, Rect{5, 10, 20, 6}, {.framed = true, .show = true, .shadow = true});
    auto s = h.screen();
    // Shadow: blocks right of the frame, upper halves under it, black on
    // the background found at its bottom-right cell (attribute 0x07 -> 0x00).
    EXPECT_EQ(s.characterAt(6, 30), 0xDB);
    EXPECT_EQ(s.characterAt(11, 11), 0xDF);
    EXPECT_EQ(s.attributeAt(6, 30), 0x00);
    EXPECT_EQ(s.characterAt(5, 30), before[5][30]) << "the shadow starts one row down";
    EXPECT_EQ(s.characterAt(11, 10), before[11][10]) << "and one column right";
    EXPECT_EQ(s.characterAt(12, 31), before[12][31]);
    // Writes past the window object into row 5 + 6, column 10 + 20. The character must vanish on
    // hiding, which proves that the corner is put back from the saved copy.
    putCell(11, 30, makeCell('#', 0x07));  // inside the saved area (shadow corner)
  }
  // Nothing hides the window explicitly: the end of the block destroys it, and the destructor has
  // to restore the screen.
  EXPECT_TRUE(screenEquals(h, before)) << h.dump();
}

// Windows whose frame fits but whose shadow reaches past the last column or
// row: only the shadow's cells on the screen change (none on the next row's
// first column), and hiding puts the whole screen back.
TEST(TextWindowTest, ShadowBeyondTheScreenIsLeftOut) {
  struct Case {
    const char* name;
    int top, left, width, height;
  };
  // With 80 columns and 25 rows, 60 + 20 = 80 puts the shadow column off the screen and 19 + 6 =
  // 25 puts the shadow row off it. The last two cases lose both, so no shadow cell may appear at
  // all.
  const Case cases[] = {
      {"inside the screen", 5, 10, 20, 6},      {"frame on the last column", 5, 60, 20, 6},
      {"frame on the last row", 19, 10, 20, 6}, {"frame in the bottom-right corner", 19, 60, 20, 6},
      {"full-width frame", 0, 0, 80, 25},
  };
  for (const Case& c : cases) {
    ScreenHarness h;
    for (int r = 0; r < kScreenRows; ++r)
      for (int col = 0; col < kScreenColumns; ++col)
        putCell(r, col, makeCell(static_cast<std::uint8_t>('a' + (r + col) % 26), 0x3E));
    const auto before = snapshot(h);
    {
      TextWindow w(7, Rect{c.top, c.left, c.width, c.height}, {.framed = true, .show = true, .shadow = true});
      const auto s = h.screen();
      // One past the frame's last row and column, so these serve both as the window's exclusive
      // bounds and as the shadow's position. For the first case they are 11 and 30.
      const int bottom = c.top + c.height;  // the shadow's row and column
      const int right = c.left + c.width;
      for (int r = 0; r < kScreenRows; ++r) {
        for (int col = 0; col < kScreenColumns; ++col) {
          const bool inWindow = r >= c.top && r < bottom && col >= c.left && col < right;
          if (inWindow) continue;
          // The shadow column starts one row below the frame's top and runs down to the corner;
          // the row below likewise starts one column in. Both conditions hold at the corner, where
          // the check expects the half block of the shadow row.
          const bool shadowColumn = col == right && r > c.top && r <= bottom;
          const bool shadowRow = r == bottom && col > c.left && col <= right;
          if (shadowColumn || shadowRow) {
            EXPECT_EQ(s.characterAt(r, col), shadowRow ? 0xDF : 0xDB) << c.name << " " << r << "," << col;
            // The background digit 3 of 0x3E stays and the foreground becomes 0, black. The
            // uncommon starting colour shows that the shadow takes its background from the screen
            // and not from a fixed value.
            EXPECT_EQ(s.attributeAt(r, col), 0x30) << c.name << " " << r << "," << col;
          } else {
            // The cast is needed because char may be signed, while the screen's character code is
            // compared as an unsigned byte.
            EXPECT_EQ(s.characterAt(r, col), static_cast<std::uint8_t>(before[r][col]))
                << c.name << " " << r << "," << col;
            EXPECT_EQ(s.attributeAt(r, col), 0x3E) << c.name << " " << r << "," << col;
          }
        }
      }
      w.paintWindow();  // a repaint keeps the shadow's colour
      // In the cases that touch the last row, bottom is 25, which is no screen row, so the
      // comparison falls back to row 24.
      EXPECT_EQ(h.screen().attributeRow(std::min(bottom, kScreenRows - 1)),
                s.attributeRow(std::min(bottom, kScreenRows - 1)))
          << c.name;
    }
    EXPECT_TRUE(screenEquals(h, before)) << c.name << "\n" << h.dump();
  }
}

TEST(TextWindowTest, HideWithoutShowAndShowTwiceKeepTheScreenSafe) {
  ScreenHarness h;
  fillBackground();
  auto before = snapshot(h);
  {
    TextWindow w(0, Rect{2, 2, 10, 5}, {.framed = true});
    // Nothing has been saved yet, so hiding must not write anything to the screen.
    w.hideWindow();
    EXPECT_TRUE(screenEquals(h, before));
    EXPECT_EQ(w.showWindow(), ShowResult::shown);
    // If this call saved the screen again, the window's own picture would replace the saved
    // background, and the comparison after the block would find the window still there.
    EXPECT_EQ(w.showWindow(), ShowResult::shown);  // a second show only repaints
  }
  EXPECT_TRUE(screenEquals(h, before));
}

TEST(TextWindowTest, StackedWindowsRestoreInReverseOrder) {
  ScreenHarness h;
  fillBackground();
  auto before = snapshot(h);
  {
    // Window b overlaps this one, so what b saves includes part of a. Closing b first brings a
    // back; in the other order, b would later put pieces of the closed a on the screen.
    TextWindow a(0, Rect{2, 2, 30, 10}, {.framed = true, .show = true, .shadow = true});
    a.writeString("first");
    // Taken after the text is written, so that closing b must bring back a's contents as well as
    // its frame.
    auto withA = snapshot(h);
    {
      TextWindow b(7, Rect{5, 10, 30, 5}, {.framed = true, .show = true, .shadow = true});
      b.writeString("second");
    }
    EXPECT_TRUE(screenEquals(h, withA));
  }
  EXPECT_TRUE(screenEquals(h, before));
}

// One text written with two columns left in the row, and where the cursor must stand afterwards,
// in text-area coordinates.
struct WrapCase {
  const char* text;
  int expectRow;
  int expectColumn;  // cursor after the write
};

class WriteStringWrapTest : public ::testing::TestWithParam<WrapCase> {};

TEST_P(WriteStringWrapTest, LineFeedsOnlyWhenTheTextDoesNotFit) {
  ScreenHarness h;
  TextWindow w(0, Rect{0, 0, 12, 5}, {.framed = true, .show = true});  // 10 x 3 text area
  // The cursor stands at column 8 of 10. "ab" fits exactly and leaves the cursor at 10, one past
  // the last column, with no line feed. "abc" needs three columns, so the line feed comes first
  // and the whole text goes to row 1, ending at column 3.
  w.setWindowCursor(0, w.width() - 2);
  w.writeString(GetParam().text);
  EXPECT_EQ(w.cursorRow(), GetParam().expectRow);
  EXPECT_EQ(w.cursorColumn(), GetParam().expectColumn);
}

INSTANTIATE_TEST_SUITE_P(Texts, WriteStringWrapTest,
                         ::testing::Values(WrapCase{"ab", 0, 10}, WrapCase{"abc", 1, 3}));

TEST(TextWindowTest, WrittenCellsUseTheWindowAttributeAndMoveTheHardwareCursor) {
  ScreenHarness h;
  TextWindow w(7, Rect{4, 4, 20, 5}, {.framed = true, .show = true});
  w.writeString("Hi");
  EXPECT_EQ(h.screen().text(5, 5, 2), "Hi");
  // attributeRow gives two hex digits per cell, here for columns 5 to 6, so 4F appears once for
  // each letter.
  EXPECT_EQ(h.screen().attributeRow(5, 5, 6), "4F4F");
  EXPECT_EQ(hardwareCursor().row, 5);
  // The hardware cursor counts in screen coordinates: the text starts at column 4 + 1 and two
  // letters were written, which gives 7.
  EXPECT_EQ(hardwareCursor().column, 7);
  w.setCursorFollows(false);
  w.writeString("!!");
  EXPECT_EQ(hardwareCursor().column, 7) << "a window that does not follow leaves the cursor";
}

TEST(TextWindowTest, LineFeedOnTheLastRowScrollsAndStays) {
  ScreenHarness h;
  TextWindow w(0, Rect{0, 0, 12, 5}, {.framed = true, .show = true});  // 3 rows
  w.writeString("one");
  w.lineFeed();
  w.writeString("two");
  w.lineFeed();
  w.writeString("three");
  // The cursor is already on the last text row, 2, so this feed scrolls: "one" drops out, "two"
  // and "three" move up a row and the last row is blanked. The row number stays 2 and the column
  // returns to 0.
  w.lineFeed();
  EXPECT_EQ(w.cursorRow(), 2);
  EXPECT_EQ(w.cursorColumn(), 0);
  EXPECT_EQ(h.screen().text(1, 1, 5), "two  ");
  EXPECT_EQ(h.screen().text(2, 1, 5), "three");
  EXPECT_EQ(h.screen().text(3, 1, 5), "     ");
  EXPECT_EQ(h.screen().characterAt(4, 0), 0xC8) << "the frame does not scroll";
}

TEST(TextWindowTest, WriteWordsBreaksBetweenWordsAndNeverInside) {
  ScreenHarness h;
  TextWindow w(0, Rect{0, 0, 10, 5}, {.framed = true, .show = true});  // 8 columns
  // "ab cde " uses seven of the eight columns, so the nine-letter word moves to the next row. It
  // is too long for that row too, yet it is not split: its last letter lands on the right frame at
  // screen column 9, and the cursor ends at column 9, beyond the width.
  w.writeWords("ab cde fghijklmn");
  EXPECT_EQ(h.screen().text(1, 1, 8), "ab cde  ");
  EXPECT_EQ(h.screen().text(2, 1, 9), "fghijklmn") << "the long word runs one cell past the edge";
  EXPECT_EQ(w.cursorRow(), 1);
  EXPECT_EQ(w.cursorColumn(), 9);
}

TEST(TextWindowTest, TitlePositionsOnTheFrame) {
  ScreenHarness h;
  TextWindow w(0, Rect{2, 0, 32, 6}, {.framed = true});  // 30 x 4 text area
  // The title is set while the window is hidden, and the show that follows draws it. Row 7 in the
  // checks is the bottom frame, 2 + 6 - 1, and the 1 added to each column is the left frame.
  w.setTitle("F1=Help", TitlePosition::bottomRight);
  (void)w.showWindow();  // what it shows is checked below
  // free = 23, column 23 * 5 / 6 = 19: the title's left joint at text column 18.
  EXPECT_EQ(h.screen().textBytes(7, 1 + 18, 9),
            "\xB5"
            "F1=Help"
            "\xC6");
  EXPECT_EQ(h.screen().characterAt(7, 1 + 17), 0xCD);
  EXPECT_EQ(w.cursorRow(), 0);
  EXPECT_EQ(w.cursorColumn(), 0);
  w.hideWindow();
  // 30 - 5 leaves 25, and half of that rounds down to 12. The joint stands one column before the
  // title, at text column 11.
  w.setTitle("Notes", TitlePosition::topCentre);  // free 25, column 12
  (void)w.showWindow();                           // what it shows is checked below
  EXPECT_EQ(h.screen().textBytes(2, 1 + 11, 7), "\xB5Notes\xC6");
  w.hideWindow();
  w.setTitle("Ab", TitlePosition::topLeft);  // free 28, column 4
  (void)w.showWindow();                      // what it shows is checked below
  EXPECT_EQ(h.screen().textBytes(2, 1 + 3, 4),
            "\xB5"
            "Ab"
            "\xC6");
}

TEST(TextWindowTest, TitleIsIgnoredWithoutFrame) {
  ScreenHarness h;
  // Height 2 leaves the window without a frame, so the title has no line to sit on and must not
  // spill into the text.
  TextWindow w(0, Rect{0, 0, 30, 2}, {.framed = true});
  w.setTitle("Title", TitlePosition::topLeft);
  (void)w.showWindow();  // what it shows is checked below
  EXPECT_EQ(h.screen().row(0).find("Title"), std::string::npos);
}

TEST(TextWindowTest, WriteNumberFillsItsFieldExactly) {
  ScreenHarness h;
  TextWindow w(0, Rect{0, 0, 20, 3}, {.framed = true, .show = true});
  w.writeNumber(7, 2);
  EXPECT_EQ(h.screen().text(1, 1, 2), " 7");
  EXPECT_EQ(w.cursorColumn(), 2);
  // The fields follow one another: columns 0 to 1, 2 to 5 and 6 to 8 of the text area. Each write
  // moves the cursor by the field width, even where the number is longer, so columns of figures
  // stay aligned.
  w.writeNumber(-123, 4);
  EXPECT_EQ(h.screen().text(1, 3, 4), "-123");
  w.writeNumber(12345, 3);
  EXPECT_EQ(h.screen().text(1, 7, 3), "123") << "a longer number shows its first digits";
  EXPECT_EQ(w.cursorColumn(), 9);
}

TEST(TextWindowTest, JustifyPadsBothWays) {
  char text[16] = "12";
  // The sign picks the side: a negative width pads on the right, a positive one on the left. The
  // text is changed in place, so the buffer must hold the padded length plus the terminator. A
  // text longer than the width stays uncut.
  justify(text, -5);
  EXPECT_STREQ(text, "12   ");
  std::strcpy(text, "12");
  justify(text, 5);
  EXPECT_STREQ(text, "   12");
  std::strcpy(text, "12345");
  justify(text, 3);
  EXPECT_STREQ(text, "12345");
}

TEST(TextWindowTest, WriteCellsMovesNoCursor) {
  ScreenHarness h;
  TextWindow w(0, Rect{0, 0, 20, 3}, {.framed = true, .show = true});
  // The length is passed because the text holds a zero byte, which would end a C string after
  // "abc".
  w.writeCells("abc\0de", 6);
  EXPECT_EQ(h.screen().textBytes(1, 1, 6), std::string("abc\0de", 6));
  EXPECT_EQ(h.screen().text(1, 4, 1), " ") << "code 0 shows as a blank";
  EXPECT_EQ(w.cursorColumn(), 0);
}

TEST(TextWindowTest, DestroyingTheLastWindowRestoresTheStartCursor) {
  ScreenHarness h;
  // A recognisable position and shape, so that the last checks cannot pass by chance.
  h.display().setInitialCursor(CursorState{17, 3, 0x0607});
  {
    TextWindow a(0, Rect{0, 0, 20, 3}, {.framed = true, .show = true});
    pushCursor(true);
    {
      TextWindow b(0, Rect{5, 5, 20, 3}, {.framed = true, .show = true});
      b.writeString("x");
    }
    // Closing b must not bring back the start cursor while a is still open; that waits until the
    // window count reaches 0.
    EXPECT_EQ(windowCount(), 1);
    EXPECT_EQ(hardwareCursor().shape, kCursorHidden) << "one window still open";
    // Balances pushCursor before the last window closes.
    popCursor();
  }
  EXPECT_EQ(windowCount(), 0);
  EXPECT_EQ(hardwareCursor().row, 17);
  EXPECT_EQ(hardwareCursor().column, 3);
  EXPECT_EQ(hardwareCursor().shape, 0x0607);
}

TEST(TextWindowTest, MoveWindowKeepsOrSetsTheFrame) {
  ScreenHarness h;
  TextWindow w(0, Rect{0, 0, 20, 5}, {.framed = true});
  // The frame is kept although the height is 2, unlike in the constructor, so the text height
  // becomes 2 - 2 = 0. The top is 2 + 1 = 3.
  w.moveWindow(Rect{2, 3, 10, 2}, Framing::keep);
  EXPECT_TRUE(w.framed()) << "no minimum size is enforced when moving";
  EXPECT_EQ(w.top(), 3);
  EXPECT_EQ(w.height(), 0);
  // Without a frame the text area is the whole rectangle, so left and width are the values given.
  w.moveWindow(Rect{2, 3, 10, 4}, Framing::off);
  EXPECT_FALSE(w.framed());
  EXPECT_EQ(w.left(), 3);
  EXPECT_EQ(w.width(), 10);
}

}  // namespace
}  // namespace tolvar
