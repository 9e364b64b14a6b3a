// TextWindow: framed, shadowed, titled screen windows that save and restore
// the screen under them, with text output at their own cursor.
#include "ui/text_window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "ui/palette.h"

namespace tolvar {

namespace {

// The smallest outer width and height that a frame fits.
constexpr int kMinimumFramedSize = 3;
// Rows and columns that a shadow adds below and right of the frame.
constexpr int kShadowCells = 1;

// A function-local static is ready on first use, even for a window constructed during static
// initialisation.
int& count() {
  static int n = 0;
  return n;
}

}  // namespace

int windowCount() { return count(); }
void resetWindowCount() { count() = 0; }

TextWindow::TextWindow(std::uint8_t colour, Rect outer, WindowOptions options) : shadow_(options.shadow) {
  // The count goes up first, so the first window starts the screen before anything is saved or
  // painted.
  if (++count() == 1) initScreen();
  // Must be set before setArea, which reads framed_ to work out the text area.
  framed_ = options.framed && outer.width >= kMinimumFramedSize && outer.height >= kMinimumFramedSize;
  setArea(outer.top, outer.left, outer.width, outer.height);
  attribute_ = attributeOf(colour);
  // A window that cannot be shown exists all the same; showing it later may work.
  if (options.show) (void)showWindow();
}

TextWindow::~TextWindow() {
  hideWindow();
  // The check for a positive count keeps it from going negative when windows outlive a
  // resetWindowCount.
  if (count() > 0 && --count() == 0) restoreCursor();
}

// A framed outer rectangle at row 5, column 10, 20 wide and 6 high gives a text area at row 6,
// column 11, 18 by 4.
void TextWindow::setArea(int top, int left, int width, int height) {
  int f = framed_ ? 1 : 0;
  top_ = top + f;
  left_ = left + f;
  width_ = width - 2 * f;
  height_ = height - 2 * f;
}

void TextWindow::savedArea(int& top, int& left, int& bottom, int& right) const {
  int f = framed_ ? 1 : 0;
  top = top_ - f;
  left = left_ - f;
  // The shadow's part beyond the screen is neither drawn nor saved.
  const int outerBottom = top_ + height_ - 1 + f;
  const int outerRight = left_ + width_ - 1 + f;
  const int shadow = shadow_ ? kShadowCells : 0;
  // With 25 rows, a frame ending on row 23 gets its shadow on row 24; one ending on row 24 gets
  // none. The outer max keeps a frame that itself runs off the screen from being cut short.
  bottom = std::max(outerBottom, std::min(outerBottom + shadow, kScreenRows - 1));
  right = std::max(outerRight, std::min(outerRight + shadow, kScreenColumns - 1));
}

ShowResult TextWindow::showWindow() {
  if (isShown()) {
    // Showing twice would overwrite what the first show saved; just repaint.
    paintWindow();
    return ShowResult::shown;
  }
  const int shadow = shadow_ ? kShadowCells : 0;
  // Counts two frame cells each way even without a frame, so a frameless window just has room to
  // spare.
  int cells = (width_ + 2 + shadow) * (height_ + 2 + shadow);
  if (cells <= 0) cells = 1;
  savedScreen_.reset(new (std::nothrow) Cell[static_cast<std::size_t>(cells)]);
  if (!savedScreen_) return ShowResult::failed;
  // The rectangle is kept in members so that hideWindow restores the same cells even if moveWindow
  // changed the area meanwhile.
  savedArea(savedTop_, savedLeft_, savedBottom_, savedRight_);
  saveRect(savedScreen_.get(), savedTop_, savedLeft_, savedRight_, savedBottom_);
  paintWindow();
  return ShowResult::shown;
}

void TextWindow::hideWindow() {
  if (!isShown()) return;
  restoreRect(savedScreen_.get(), savedTop_, savedLeft_, savedRight_, savedBottom_);
  // Dropping the buffer is what makes isShown false, so a second hide, such as the destructor's,
  // does nothing.
  savedScreen_.reset();
}

void TextWindow::paintWindow() {
  // drawFrame leaves out the shadow's part beyond the screen.
  if (shadow_) drawFrame(FrameStyle::shadow, 0, top_, left_, left_ + width_ + 1, top_ + height_ + 1);
  // Scrolling by the full height blanks the text area, covering the shadow where they overlap.
  // Note that scrollUp takes bottom before right, while drawFrame and saveRect take right first.
  scrollUp(height_, top_, left_, top_ + height_ - 1, left_ + width_ - 1, attribute_);
  if (framed_) {
    drawFrame(FrameStyle::doubleLine, attribute_, top_ - 1, left_ - 1, left_ + width_, top_ + height_);
    if (titlePosition_ != TitlePosition::none) {
      // With a width of 40 and a title of 10, free is 30 and the title starts at column 5, 15 or
      // 25.
      int free = width_ - static_cast<int>(title_.size());
      // Relies on the enum order, top positions before bottom ones. Rows -1 and height_ are the
      // frame lines just outside the text area.
      int row = titlePosition_ < TitlePosition::bottomLeft ? -1 : height_;
      int column;
      if (titlePosition_ == TitlePosition::topLeft || titlePosition_ == TitlePosition::bottomLeft) {
        column = free / 6;
      } else if (titlePosition_ == TitlePosition::topCentre ||
                 titlePosition_ == TitlePosition::bottomCentre) {
        column = free / 2;
      } else {
        column = free * 5 / 6;
      }
      setWindowCursor(row, column - 1);
      writeChar(0xB5);
      writeString(title_);
      writeChar(0xC6);
    }
  }
  setWindowCursor(0, 0);
}

void TextWindow::moveWindow(Rect outer, Framing framing) {
  // Comes before setArea, which insets the new rectangle by this flag.
  if (framing != Framing::keep) framed_ = framing != Framing::off;
  setArea(outer.top, outer.left, outer.width, outer.height);
}

void TextWindow::setTitle(std::string_view text, TitlePosition position) {
  if (!framed_) return;
  title_.assign(text.substr(0, kMaxWriteLength));
  titlePosition_ = position;
}

void TextWindow::setColour(std::uint8_t colour) { attribute_ = attributeOf(colour); }

void TextWindow::placeCursor() {
  if (cursorFollows_) setCursorPosition(top_ + cursorRow_, left_ + cursorColumn_);
}

void TextWindow::setWindowCursor(int row, int column) {
  cursorRow_ = row;
  cursorColumn_ = column;
  placeCursor();
}

void TextWindow::moveWindowCursor(int rows, int columns) {
  cursorRow_ += rows;
  cursorColumn_ += columns;
  placeCursor();
}

void TextWindow::writeString(std::string_view text) {
  int n = static_cast<int>(text.size() < kMaxWriteLength ? text.size() : kMaxWriteLength);
  // In a 20-column window at column 15, 5 characters fit and 6 go to the next row. A row filled
  // exactly leaves the cursor at column 20; the line feed waits for the next non-empty write, so
  // filling the last row does not scroll at once.
  if (cursorColumn_ + n > width_) lineFeed();
  int row = top_ + cursorRow_;
  int column = left_ + cursorColumn_;
  for (int i = 0; i < n; ++i) {
    putCell(row, column + i, makeCell(static_cast<std::uint8_t>(text[i]), attribute_));
  }
  cursorColumn_ += n;
  placeCursor();
}

void TextWindow::writeChar(std::uint8_t character) {
  char c = static_cast<char>(character);
  writeString(std::string_view(&c, 1));
}

void TextWindow::writeWords(std::string_view text) {
  for (;;) {
    std::size_t space = text.find(' ');
    if (space == std::string_view::npos) {
      writeString(text);
      return;
    }
    // The trailing space counts towards the fit: a 5-letter word needs 6 columns.
    writeString(text.substr(0, space + 1));
    text.remove_prefix(space + 1);
  }
}

void TextWindow::writeCells(const char* text, int count) {
  int row = top_ + cursorRow_;
  int column = left_ + cursorColumn_;
  for (int i = 0; i < count; ++i) {
    putCell(row, column + i, makeCell(static_cast<std::uint8_t>(text[i]), attribute_));
  }
}

void TextWindow::writeNumber(long value, int width) {
  if (width < 1) width = 1;
  if (width > kMaxWriteLength) width = kMaxWriteLength;
  char digits[24];
  std::snprintf(digits, sizeof digits, "%ld", value);
  char field[kMaxWriteLength + 1];
  int length = static_cast<int>(std::strlen(digits));
  // 12345 in width 3 shows 123; 42 in width 5 gets three spaces in front. The field needs no
  // terminator because writeCells goes by count.
  if (length >= width) {
    std::memcpy(field, digits, static_cast<std::size_t>(width));
  } else {
    std::memset(field, ' ', static_cast<std::size_t>(width - length));
    std::memcpy(field + (width - length), digits, static_cast<std::size_t>(length));
  }
  writeCells(field, width);
  moveWindowCursor(0, width);
}

void TextWindow::lineFeed() {
  ++cursorRow_;
  // With a height of 4, a feed from row 3 makes the row 4, and scrollWindow brings it back to 3.
  if (cursorRow_ >= height_) scrollWindow(1);
  cursorColumn_ = 0;
  placeCursor();
}

void TextWindow::scrollWindow(int rows) {
  scrollUp(rows, top_, left_, top_ + height_ - 1, left_ + width_ - 1, attribute_);
  cursorRow_ -= rows;
}

void justify(char* text, int width) {
  int length = static_cast<int>(std::strlen(text));
  int field = width < 0 ? -width : width;
  if (length >= field) return;
  int pad = field - length;
  if (width > 0) {
    // The ranges can overlap, hence memmove; the extra byte carries the terminator along. "42"
    // with width 5 moves up by 3.
    std::memmove(text + pad, text, static_cast<std::size_t>(length) + 1);
    std::memset(text, ' ', static_cast<std::size_t>(pad));
  } else {
    std::memset(text + length, ' ', static_cast<std::size_t>(pad));
    text[field] = '\0';
  }
}

}  // namespace tolvar
