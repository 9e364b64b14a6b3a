// The cell screen in memory: direct cell access, rectangles, frames,
// scrolling, the hardware cursor and the cursor visibility stack. Changes are
// brought to the display by refreshScreen.
#include "ui/screen.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "ui/display.h"
#include "ui/palette.h"
#include "ui/ui_internal.h"

namespace tolvar {

namespace {

// The characters of each frame style, in FrameStyle order: top-left,
// top-right, bottom-left, bottom-right, vertical, horizontal.
constexpr int kFrameStyles = 2;
constexpr std::uint8_t kFrameChars[kFrameStyles][6] = {
    {0xC9, 0xBB, 0xC8, 0xBC, 0xBA, 0xCD},
    {0xDB, 0xDB, 0xDF, 0xDF, 0xDB, 0xDF},
};

struct ScreenState {
  bool mousePresent = false;
  bool monochrome = false;
  bool initialised = false;
  std::array<Cell, kScreenCells> cells{};
  CursorState savedCursor;
  CursorState cursor;
  std::array<std::uint16_t, kCursorStackSize> cursorStack{};
  int cursorLevel = 0;
  int ignoredPushes = 0;  // nested pushes beyond the stack's size
  bool dirty = true;
  std::uint64_t cellWrites = 0;  // cells stored by putCell
};

ScreenState& state() {
  static ScreenState s;
  return s;
}

// Cells are addressed as in a linear screen buffer: (row * 80 + column).
// Positions outside the buffer are dropped.
inline bool inBuffer(int row, int column, int& index) {
  index = row * kScreenColumns + column;
  return index >= 0 && index < kScreenCells;
}

std::uint16_t normalCursorShape() { return state().monochrome ? kCursorNormalMono : kCursorNormalColour; }

void applyCursorState(std::uint16_t hidden) {
  setCursorShape(hidden != 0 ? kCursorHidden : normalCursorShape());
}

}  // namespace

void initScreen() {
  ScreenState& s = state();
  if (s.initialised) return;
  s.initialised = true;
  Display& display = currentDisplay();
  s.mousePresent = display.mouseAvailable();
  s.monochrome = display.monochrome();
  s.savedCursor = display.initialCursor();
  s.cursor = s.savedCursor;
  s.dirty = true;
  loadPalette();
}

bool screenInitialised() { return state().initialised; }
bool monochromeDisplay() { return state().monochrome; }
bool mousePresent() { return state().mousePresent; }

namespace {

// Stores a cell; the moves of scrolling use it directly (they draw nothing
// new, so they are not counted as writes).
void storeCell(int index, Cell cell) {
  ScreenState& s = state();
  if (s.cells[index] != cell) {
    s.cells[index] = cell;
    s.dirty = true;
  }
}

}  // namespace

void putCell(int row, int column, Cell cell) {
  int index;
  if (!inBuffer(row, column, index)) return;
  ScreenState& s = state();
  ++s.cellWrites;
  if (s.cells[index] != cell) {
    s.cells[index] = cell;
    s.dirty = true;
  }
}

Cell getCell(int row, int column) {
  int index;
  if (!inBuffer(row, column, index)) return 0;
  return state().cells[index];
}

void fillRect(Cell cell, int top, int left, int bottom, int right) {
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c) putCell(r, c, cell);
  }
}

void saveRect(Cell* buffer, int top, int left, int right, int bottom) {
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c) *buffer++ = getCell(r, c);
  }
}

void restoreRect(const Cell* buffer, int top, int left, int right, int bottom) {
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c) putCell(r, c, *buffer++);
  }
}

void scrollUp(int lines, int top, int left, int bottom, int right, std::uint8_t attribute) {
  int height = bottom - top + 1;
  if (lines <= 0 || lines > height) return;
  const Cell blank = makeCell(' ', attribute);
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c) {
      int index;
      if (!inBuffer(r, c, index)) continue;
      storeCell(index, r <= bottom - lines ? getCell(r + lines, c) : blank);
    }
  }
}

std::uint64_t cellWriteCount() { return state().cellWrites; }

void drawFrame(FrameStyle style, std::uint8_t attribute, int top, int left, int right, int bottom) {
  const int index = static_cast<int>(style);
  if (index < 0 || index >= kFrameStyles) return;
  const std::uint8_t* chars = kFrameChars[index];
  std::uint8_t attr = attribute;
  if (style == FrameStyle::shadow) {
    attr =
        cellAttribute(getCell(std::min(bottom, kScreenRows - 1), std::min(right, kScreenColumns - 1))) & 0xF0;
  }
  // The part of the outline beyond the screen is left out: a cell past the
  // last column would land on the next row (a window on the last row or
  // column shows only the part of its shadow that fits).
  auto put = [attr](int row, int column, std::uint8_t character) {
    if (row >= 0 && row < kScreenRows && column >= 0 && column < kScreenColumns)
      putCell(row, column, makeCell(character, attr));
  };
  put(top, left, chars[0]);
  put(top, right, chars[1]);
  put(bottom, left, chars[2]);
  put(bottom, right, chars[3]);
  for (int c = left + 1; c <= right - 1; ++c) {
    put(top, c, chars[5]);
    put(bottom, c, chars[5]);
  }
  for (int r = top + 1; r <= bottom - 1; ++r) {
    put(r, left, chars[4]);
    put(r, right, chars[4]);
  }
}

void setMousePointer(bool /*show*/) {}

void setCursorPosition(int row, int column) {
  ScreenState& s = state();
  if (s.cursor.row != row || s.cursor.column != column) {
    s.cursor.row = row;
    s.cursor.column = column;
    s.dirty = true;
  }
}

void setCursorShape(std::uint16_t shape) {
  ScreenState& s = state();
  if (s.cursor.shape != shape) {
    s.cursor.shape = shape;
    s.dirty = true;
  }
}

void restoreCursor() {
  const CursorState& saved = state().savedCursor;
  setCursorShape(saved.shape);
  setCursorPosition(saved.row, saved.column);
}

void pushCursor(bool hidden) {
  ScreenState& s = state();
  if (s.cursorLevel >= kCursorStackSize - 1) {
    ++s.ignoredPushes;
    return;
  }
  std::uint16_t entry = hidden ? 1 : 0;
  bool differs = s.cursorStack[s.cursorLevel] != entry;
  s.cursorStack[++s.cursorLevel] = entry;
  if (differs) applyCursorState(entry);
}

void popCursor() {
  ScreenState& s = state();
  if (s.ignoredPushes > 0) {
    --s.ignoredPushes;
    return;
  }
  if (s.cursorLevel == 0) return;
  bool differs = s.cursorStack[s.cursorLevel] != s.cursorStack[s.cursorLevel - 1];
  --s.cursorLevel;
  if (differs) applyCursorState(s.cursorStack[s.cursorLevel]);
}

int cursorLevel() { return state().cursorLevel; }
CursorState hardwareCursor() { return state().cursor; }
const Cell* screenCells() { return state().cells.data(); }

void refreshScreen() {
  ScreenState& s = state();
  if (!s.dirty) return;
  s.dirty = false;
  currentDisplay().present(s.cells.data(), s.cursor);
}

void markScreenChanged() { state().dirty = true; }

void delayMs(int ms) {
  refreshScreen();
  if (ms > 0) currentDisplay().delay(ms);
}

void resetScreenState() { state() = ScreenState{}; }

}  // namespace tolvar
