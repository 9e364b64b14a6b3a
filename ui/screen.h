// The 80x25 cell screen that every view of the program draws on: cells,
// rectangles, frames, scrolling, the hardware cursor and its visibility stack.
// The cells live in memory; a Display (display.h) brings the changed ones to
// the terminal whenever the program is about to wait (refreshScreen).
#pragma once

#include <cstdint>

namespace tolvar {

// One screen position: character code (PC character set, code page 437) in the
// low byte, PC text attribute in the high byte (bits 0-3 foreground, bits 4-6
// background, bit 7 blink).
using Cell = std::uint16_t;

constexpr int kScreenRows = 25;
constexpr int kScreenColumns = 80;
constexpr int kScreenCells = kScreenRows * kScreenColumns;

// Builds a cell from a character code and an attribute.
constexpr Cell makeCell(std::uint8_t character, std::uint8_t attribute) {
  return static_cast<Cell>(character | (attribute << 8));
}
// The character code of a cell.
constexpr std::uint8_t cellCharacter(Cell cell) { return static_cast<std::uint8_t>(cell & 0xFF); }
// The attribute of a cell.
constexpr std::uint8_t cellAttribute(Cell cell) { return static_cast<std::uint8_t>(cell >> 8); }

// Frame styles for drawFrame.
enum class FrameStyle {
  doubleLine = 0,  // double line in the given attribute
  shadow = 1,      // full and upper-half blocks: a drop shadow
};

// Cursor shapes: start scan line in the high byte, end scan line in the low one.
constexpr std::uint16_t kCursorNormalColour = 0x0607;
constexpr std::uint16_t kCursorNormalMono = 0x0B0C;
constexpr std::uint16_t kCursorHidden = 0x2000;
// A shape whose start line has this bit set hides the cursor.
constexpr std::uint16_t kCursorHiddenBit = 0x2000;

// Entries of the cursor visibility stack: the base entry and 49 nested states.
constexpr int kCursorStackSize = 50;

// The hardware cursor as the terminal should show it.
struct CursorState {
  int row = 0;
  int column = 0;
  std::uint16_t shape = kCursorNormalColour;
};

// Starts the layer once: asks the display whether it is monochrome and has a
// mouse, notes the cursor found there (for restoreCursor) and loads the
// palette (palette.h). Later calls do nothing. Called by the first TextWindow.
void initScreen();
// True once initScreen has run.
bool screenInitialised();
// True when the display counts as monochrome (a terminal without colour, or
// NO_COLOR set). Valid after initScreen.
bool monochromeDisplay();
// True when the display can report mouse clicks (see mouse functions in display.h).
bool mousePresent();

// Stores one cell. Coordinates are not checked beyond staying inside the
// screen memory: a cell outside 0..24 x 0..79 is dropped.
void putCell(int row, int column, Cell cell);
// The cell at (row, column); 0 outside the screen.
Cell getCell(int row, int column);
// Stores `cell` in every position of the inclusive rectangle.
void fillRect(Cell cell, int top, int left, int bottom, int right);
// Copies the inclusive rectangle into `buffer` row by row without gaps; the
// buffer must hold (bottom - top + 1) * (right - left + 1) cells. Note the
// order of the arguments: right comes before bottom.
void saveRect(Cell* buffer, int top, int left, int right, int bottom);
// Copies a buffer filled by saveRect back onto the screen.
void restoreRect(const Cell* buffer, int top, int left, int right, int bottom);
// Moves the rectangle's contents up by `lines` rows and fills the rows that
// fall free with spaces in `attribute`. `lines` equal to the height clears the
// rectangle; more than the height changes nothing; 0 changes nothing.
void scrollUp(int lines, int top, int left, int bottom, int right, std::uint8_t attribute);
// Draws the outline of the rectangle in the given style, leaving out its
// cells beyond the screen. FrameStyle::shadow ignores `attribute` and uses
// the background of the cell found at (bottom, right) (the screen's last
// row or column for a corner beyond it) with a black foreground.
void drawFrame(FrameStyle style, std::uint8_t attribute, int top, int left, int right, int bottom);

// Hook for a mouse pointer; the terminal shows none, so this does nothing.
void setMousePointer(bool show);
// Places the hardware cursor.
void setCursorPosition(int row, int column);
// Sets the hardware cursor's shape; a shape with kCursorHiddenBit hides it.
void setCursorShape(std::uint16_t shape);
// Puts back the cursor shape and position noted by the first initScreen.
void restoreCursor();
// Pushes a visibility state (true hidden, false visible) and applies it when it
// differs from the current one. Pushes beyond kCursorStackSize - 1 nested states
// are counted but not stored: the matching pops then change nothing.
void pushCursor(bool hidden);
// Pops the visibility state and applies the one below when it differs. A pop
// at the base entry does nothing.
void popCursor();
// Index of the current entry of the cursor stack (0 at start).
int cursorLevel();
// The hardware cursor as it is now (position and shape).
CursorState hardwareCursor();

// The number of cells stored by putCell (and so by every write, fill, paint
// and restore) since the screen state was last reset; the moves of scrollUp
// are not counted. Lets tests see that a view writes only what changed.
std::uint64_t cellWriteCount();

// The whole screen memory, kScreenCells cells, row by row.
const Cell* screenCells();
// Brings every changed cell and the cursor to the display now. getKey, peekKey
// and delayMs call it themselves; long output calls it between pieces.
void refreshScreen();
// Flushes the screen, then waits `ms` milliseconds without spinning (keys
// typed meanwhile are queued, see keys.h).
void delayMs(int ms);

// Tests only: forgets all screen state (cells zero, not initialised, cursor
// stack at its base). See ui_state.h for the reset of the whole toolkit.
void resetScreenState();

}  // namespace tolvar
