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

// Title positions: three on the top frame line, three on the bottom one;
// left, centre, right.
enum class TitlePosition {
  none = 0,
  topLeft = 1,
  topCentre = 2,
  topRight = 3,
  bottomLeft = 4,
  bottomCentre = 5,
  bottomRight = 6,
};

// A window's outer rectangle (frame included): the screen row and column of
// its top-left cell, its width and its height.
struct Rect {
  int top = 0;
  int left = 0;
  int width = 0;
  int height = 0;
};

// How a window is created; without options it is plain: no frame, not
// shown, no shadow.
struct WindowOptions {
  bool framed = false;  // a double-line frame
  bool show = false;    // shown at once
  bool shadow = false;  // a drop shadow (only for framed windows)
};

// What moveWindow does with the frame flag.
enum class Framing {
  off = 0,   // no frame
  on = 1,    // a frame
  keep = 2,  // the frame flag as it is
};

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
  // Creates the window on the outer rectangle `outer`. A width or height
  // below 3 gives a window without a frame whatever options.framed says. The
  // text area is the outer rectangle less one cell on each side when framed.
  // The attribute is that of colour code `colour`; the window cursor is
  // (0, 0). options.shadow adds a drop shadow, one cell below and right of
  // the frame; a window whose frame ends on the screen's last row or column
  // shows the shadow without the part that falls off the screen. With
  // options.show the window is shown.
  TextWindow(std::uint8_t colour, Rect outer, WindowOptions options = {});
  // Hides the window (when shown) and gives its place in the window count back.
  virtual ~TextWindow();
  TextWindow(const TextWindow&) = delete;
  TextWindow& operator=(const TextWindow&) = delete;

  // Saves the screen under the window (shadow included) and paints it with
  // paintWindow. ShowResult::failed when there was no memory and nothing
  // was drawn.
  ShowResult showWindow();
  // Puts back what the screen showed under the window; nothing when not
  // shown. A derived window that adds to hiding overrides it and calls it
  // from its own destructor too: the base destructor hides only as a plain
  // window.
  virtual void hideWindow();
  // Draws shadow, cleared text area, frame and title; window cursor to (0, 0).
  // A derived window may add to the painting (the installer's dialog windows
  // register their click zones).
  virtual void paintWindow();
  // Gives the window a new outer rectangle without touching the screen and
  // sets or keeps the frame flag as `framing` says. No minimum size is
  // enforced. Hide the window first, show it afterwards.
  void moveWindow(Rect outer, Framing framing);
  // Framed windows only: the title and its position, shown by the next
  // paintWindow. The text is copied. Ignored by a window without frame.
  void setTitle(std::string_view text, TitlePosition position);
  const std::string& title() const { return title_; }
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
  bool shadow() const { return shadow_; }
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
  TitlePosition titlePosition_ = TitlePosition::none;
  bool cursorFollows_ = true;
  bool shadow_ = false;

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
