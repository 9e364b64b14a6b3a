// TextWindow: a rectangle of the screen with an optional double-line frame,
// drop shadow and title, its own colour and text cursor. A shown window keeps
// what the screen showed under it and puts it back when it is hidden, so
// windows stack freely as long as they are hidden in the reverse order.
// Construction creates the window (and starts the screen with the first
// window); destruction hides it (when the last window goes, the cursor found
// at start is put back).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "ui/screen.h"

namespace tolvar {

// Title positions: 1-3 on the top frame line, 4-6 on the bottom one; left,
// centre, right.
constexpr int kTitleNone = 0;
constexpr int kTitleTopLeft = 1;
constexpr int kTitleTopCentre = 2;
constexpr int kTitleTopRight = 3;
constexpr int kTitleBottomLeft = 4;
constexpr int kTitleBottomCentre = 5;
constexpr int kTitleBottomRight = 6;

// moveWindow's framedMode that keeps the frame flag as it is.
constexpr int kKeepFrame = 2;

// Longest text one write covers: one screen row.
constexpr int kMaxWriteLength = kScreenColumns;

// What showWindow did: showed the window, or failed to (no memory to save the
// screen under it) and drew nothing. (clang-format would take the attribute
// for part of a braced initialiser and close up the braces.)
// clang-format off
enum class [[nodiscard]] ShowResult { shown, failed };
// clang-format on

class TextWindow {
 public:
  // Creates the window. top, left, width and height are those of the outer
  // rectangle (frame included). A width or height below 3 gives a window
  // without a frame whatever `framed` says. The text area is the outer
  // rectangle less one cell on each side when framed. The attribute is that
  // of colour code `colour`; the window cursor is (0, 0). `shadow` 1 adds a
  // drop shadow (only for framed windows); a window whose frame ends on the
  // screen's last row or column shows the shadow without the part that falls
  // off the screen. With `showNow` the window is shown.
  TextWindow(std::uint8_t colour, int top, int left, int width, int height, bool framed, bool showNow,
             int shadow);
  // Hides the window (when shown) and gives its place in the window count back.
  virtual ~TextWindow();
  TextWindow(const TextWindow&) = delete;
  TextWindow& operator=(const TextWindow&) = delete;

  // Saves the screen under the window (shadow included) and paints it.
  // ShowResult::failed when there was no memory and nothing was drawn.
  ShowResult showWindow();
  // Puts back what the screen showed under the window; nothing when not shown.
  void hideWindow();
  // Draws shadow, cleared text area, frame and title; window cursor to (0, 0).
  void paintWindow();
  // Gives the window a new outer rectangle without touching the screen.
  // framedMode 0 or 1 sets the frame flag, kKeepFrame keeps it. No minimum
  // size is enforced. Hide the window first, show it afterwards.
  void moveWindow(int top, int left, int width, int height, int framedMode);
  // Framed windows only: the title and its position (kTitle...), shown by the
  // next paintWindow. The text is copied. Ignored by a window without frame.
  void setTitle(std::string_view text, int position);
  // Sets the attribute from a colour code; affects later writes and paints.
  void setColour(std::uint8_t colour);
  // Sets the window cursor (relative to the text area) and places the
  // hardware cursor there while cursorFollows is set.
  void setWindowCursor(int row, int column);
  // Moves the window cursor by the given amounts and places the hardware cursor.
  void moveWindowCursor(int rows, int columns);
  // Writes the text at the window cursor in the window's attribute; a line
  // feed comes first when it does not fit in the rest of the row. Nothing is
  // clipped (a text wider than the window runs past its right edge); at most
  // kMaxWriteLength characters are written.
  void writeString(std::string_view text);
  // writeString of one character.
  void writeChar(std::uint8_t character);
  // Writes the text word by word (each word with its trailing space), so lines
  // break between words; a word is never split.
  void writeWords(std::string_view text);
  // Stores `count` characters of the text as cells at the window cursor in one
  // row; neither cursor moves and nothing wraps.
  void writeCells(const char* text, int count);
  // Writes the decimal value right-justified in exactly `width` cells (a longer
  // number shows its first `width` characters) and moves the cursor `width`
  // columns right.
  void writeNumber(long value, int width);
  // Moves the cursor to column 0 of the next row, scrolling the text area up
  // one row first when it is on the last row.
  void lineFeed();
  // Scrolls the text area up by `rows` rows and moves the cursor up as much.
  void scrollWindow(int rows);

  // Whether writes move the hardware cursor (set at creation).
  void setCursorFollows(bool follows) { cursorFollows_ = follows; }

  int top() const { return top_; }
  int left() const { return left_; }
  int width() const { return width_; }
  int height() const { return height_; }
  int cursorRow() const { return cursorRow_; }
  int cursorColumn() const { return cursorColumn_; }
  bool framed() const { return framed_; }
  int shadow() const { return shadow_; }
  std::uint8_t attribute() const { return attribute_; }
  bool isShown() const { return savedScreen_ != nullptr; }
  bool cursorFollows() const { return cursorFollows_; }

 protected:
  // Places the hardware cursor at the window cursor while cursorFollows is set.
  void placeCursor();

  int top_ = 0;        // screen row of the text area's first row
  int left_ = 0;       // screen column of the text area's first column
  int width_ = 0;      // columns of the text area
  int height_ = 0;     // rows of the text area
  int cursorRow_ = 0;  // window cursor, relative to the text area
  int cursorColumn_ = 0;
  bool framed_ = false;
  std::uint8_t attribute_ = 0;
  std::unique_ptr<Cell[]> savedScreen_;  // what the window covers, while shown
  std::string title_;
  int titlePosition_ = kTitleNone;
  bool cursorFollows_ = true;
  int shadow_ = 0;

 private:
  void setArea(int top, int left, int width, int height);
  // The saved rectangle (outer rectangle plus shadow), inclusive.
  void savedArea(int& top, int& left, int& bottom, int& right) const;
  int savedTop_ = 0, savedLeft_ = 0, savedBottom_ = 0, savedRight_ = 0;
};

// Pads a zero-terminated text in place with spaces to `width` characters:
// positive right-justifies (spaces in front), negative left-justifies to
// -width characters. A text already as long is left unchanged. The storage
// must hold the field and its terminator.
void justify(char* text, int width);

// The number of windows that exist now.
int windowCount();
// Tests only: sets the window count back to 0.
void resetWindowCount();

}  // namespace tolvar
