// The editor's key loop, its key table and cursor motions, the drawing of
// the text through the screen image (only changed cells are written), the
// scroll check and the statistics window.
#include <algorithm>
#include <cstring>

#include "editor/text_editor.h"
#include "ui/screen.h"
#include "ui/status_line.h"

namespace tolvar {

namespace {

// The delimiters of word motion; every other byte belongs to words.
constexpr char kDelimiters[] = "\n\r \t,:;-\\/!?.<>(){}[]*&^%$@'#~";

bool isDelimiter(char c) {
  return c != '\0' && std::memchr(kDelimiters, c, sizeof kDelimiters - 1) != nullptr;
}

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

// --- motions ---------------------------------------------------------------

std::size_t TextEditor::toColumn(std::size_t position, int target) const {
  const int current = column(position);
  // Inside a line one byte is one column, so going left is plain subtraction. Going right stops at
  // the CR: with target 10, a line of 4 characters gives the position of its line end.
  if (target <= current) return position - static_cast<std::size_t>(current - target);
  const std::size_t end = length();
  for (int c = current; c < target && position < end && at(position) != kCr; ++c) ++position;
  return position;
}

std::size_t TextEditor::lineUp(std::size_t position) const {
  const int c = column(position);
  std::size_t start = lineStart(position);
  // start - 1 is the LF that ends the line above, so lineStart from there finds that line's start.
  // On the first line start stays 0 and the position comes back unchanged.
  if (start > 0) start = lineStart(start - 1);
  return toColumn(start, c);
}

std::size_t TextEditor::lineDown(std::size_t position) const {
  const int c = column(position);
  return toColumn(nextLineStart(position), c);
}

std::size_t TextEditor::lineEnd(std::size_t position) const {
  const std::size_t end = length();
  int c = column(position);
  // The limit applies to lines longer than the window: with 80 columns and a line of 200
  // characters, End from the line start stops at column 81, not at the CR.
  while (position < end && at(position) != kCr && c < textColumns_ + 1) {
    ++position;
    ++c;
  }
  return position;
}

std::size_t TextEditor::wordRight(std::size_t position) const {
  // CR and LF are delimiters too, so the second loop also runs across line ends and empty lines.
  // In "God, said" position 0 leads to 3, then to 5.
  const std::size_t end = length();
  while (position < end && !isDelimiter(at(position))) ++position;
  while (position < end && isDelimiter(at(position))) ++position;
  return position;
}

std::size_t TextEditor::wordLeft(std::size_t position) const {
  if (position == 0) return 0;
  --position;
  while (position > 0 && isDelimiter(at(position))) --position;
  while (position > 0 && !isDelimiter(at(position))) --position;
  // The loop above stops on the delimiter before the word, or at 0. In "In God" position 6 goes
  // back to the space at 2, and this step gives 3.
  if (isDelimiter(at(position))) ++position;
  // At the start of a text that opens with an empty line the step above
  // would land between its CR and LF; a line end is never split.
  if (position > 0 && at(position) == kLf && at(position - 1) == kCr) ++position;
  return position;
}

// --- the key table ---------------------------------------------------------

void TextEditor::insertLineEnd() {
  // fillParagraphs would join a single line end away again, so the break has to leave an empty
  // line. Within a line that takes two pairs: "In" and "God" split as "In", an empty line, "God".
  // At a line start one pair is enough.
  if (gap_ > 0 && buffer_[gap_ - 1] != kLf) (void)insertText("\r\n");  // without room: nothing
  (void)insertText("\r\n");
}

// Returns true when the key ends the run. The switch does the key's own work and picks a kind,
// which settles what follows: an edit marks and refills the text, a computed target moves the gap
// there, and a motion has already moved the gap and only needs the scroll check.
bool TextEditor::handleKey(Key key) {
  enum class Kind { none, edit, motion, computed };
  Kind kind = Kind::none;
  std::size_t target = gap_;
  switch (key) {
    case kKeyEsc:
    case kKeyAltQ:
      return true;
    case kKeyShiftF2:
      // A save that failed keeps the text marked, so it is still written back
      // at the end.
      if (save()) modified_ = false;
      break;
    case kKeyShiftF9:
      modified_ = false;
      break;
    case kKeyAltS:
      showStatistics();
      break;
    case kKeyRight:
    case kKeyCtrlD:
      if (gapEnd_ < textEnd_) {
        const char c = buffer_[gapEnd_];
        (void)stepForward();
        // CR and LF are crossed as a pair, so the cursor never rests between them. Only this case
        // changes the row, hence the scroll check.
        if (c == kCr) {
          (void)stepForward();
          kind = Kind::motion;
        }
      }
      break;
    case kKeyLeft:
    case kKeyCtrlS:
      if (gap_ > 0) {
        (void)stepBack();
        // After the step back, the byte just crossed is the first one after the gap.
        if (buffer_[gapEnd_] == kLf) {
          (void)stepBack();
          kind = Kind::motion;
        }
      }
      break;
    case kKeyDelete:
      if (gapEnd_ < textEnd_) {
        const char c = buffer_[gapEnd_];
        (void)deleteForward();
        if (c == kCr) (void)deleteForward();
      }
      kind = Kind::edit;
      break;
    case kKeyBackspace:
      if (gap_ > 0) {
        const char c = buffer_[gap_ - 1];
        (void)deleteBack();
        if (c == kLf) (void)deleteBack();
      }
      kind = Kind::edit;
      break;
    case kKeyCtrlLeft:
    case kKeyCtrlA:
      target = wordLeft(gap_);
      kind = Kind::computed;
      break;
    case kKeyCtrlRight:
    case kKeyCtrlF:
      target = wordRight(gap_);
      kind = Kind::computed;
      break;
    case kKeyCtrlT: {
      // Widening the gap over the bytes after the cursor deletes them without copying. The count
      // must be taken first, as wordRight reads through the gap bounds.
      const std::size_t count = wordRight(gap_) - gap_;
      gapEnd_ += count;
      kind = Kind::edit;
      break;
    }
    case kKeyCtrlY: {
      const std::size_t start = lineStart(gap_);
      const std::size_t end = nextLineStart(gap_);
      // start and end are text positions, not buffer indexes, so they stay valid when the gap
      // moves. With the gap at the line start, widening it drops the line together with its line
      // end.
      moveCursorTo(start);
      gapEnd_ += end - start;
      kind = Kind::edit;
      break;
    }
    case kKeyHome:
      target = lineStart(gap_);
      kind = Kind::computed;
      break;
    case kKeyEnd:
      target = lineEnd(gap_);
      kind = Kind::computed;
      break;
    case kKeyUp:
    case kKeyCtrlE:
      target = lineUp(gap_);
      kind = Kind::computed;
      break;
    case kKeyDown:
    case kKeyCtrlX:
      target = lineDown(gap_);
      kind = Kind::computed;
      break;
    case kKeyPgUp:
    case kKeyCtrlR:
      // Each step takes its column from where the last one landed, so crossing a short line leaves
      // the cursor further left for the remaining steps.
      for (int i = 0; i < textRows_ / 2; ++i) target = lineUp(target);
      kind = Kind::computed;
      break;
    case kKeyPgDn:
    case kKeyCtrlC:
      for (int i = 0; i < textRows_ / 2; ++i) target = lineDown(target);
      kind = Kind::computed;
      break;
    default: {
      const char c = static_cast<char>(charCode(key));
      if (c == '\0') break;
      if (c == kCr || c == kLf) {
        // Ctrl-M, Ctrl-J and the like end a line as Enter does: a CR or LF
        // of its own would split a line end.
        insertLineEnd();
      } else {
        (void)insertChar(c);  // without room nothing goes in; the text is still filled
      }
      kind = Kind::edit;
      break;
    }
  }
  switch (kind) {
    case Kind::edit:
      modified_ = true;
      // No scroll check is needed here: fillParagraphs sets redraw_ even when it returns early,
      // and run calls scrollCheck after the redraw, when bottom_ is up to date.
      fillParagraphs(FillScope::currentParagraph);
      break;
    case Kind::computed:
      moveCursorTo(target);
      scrollCheck();
      break;
    case Kind::motion:
      scrollCheck();
      break;
    case Kind::none:
      break;
  }
  return false;
}

// --- the run ---------------------------------------------------------------

void TextEditor::run(EditorMode mode) {
  // Memory refused before is asked for again: for editing with the message
  // when it is still short, for drawing without one.
  if (!acquireMemory(mode == EditorMode::display ? MemoryReport::quiet : MemoryReport::shown)) return;
  if (!callersBuffer_ && !chooseFile()) return;
  if (textLoaded_) {
    fillParagraphs(FillScope::wholeText);
  } else {
    load();
    if (!textLoaded_) return;
  }
  if (mode == EditorMode::display) {
    fullRedraw();
    return;
  }
  pushCursor(false);
  {
    StatusScope status(kEditorStatusLine);
    for (;;) {
      // A second pass happens when scrollCheck finds the cursor above top_: it moves top_ and sets
      // redraw_ again. After that the cursor is no longer above the window, so the loop ends.
      while (redraw_) {
        fullRedraw();
        if (!windowShown_) break;
        scrollCheck();
      }
      if (!windowShown_) break;  // no memory to show the window
      setWindowCursor(cursorRow(), column(gap_));
      if (handleKey(keys_.nextKey())) break;
    }
    if (mode == EditorMode::edit) closeWindow();
  }
  popCursor();
}

void TextEditor::closeWindow() {
  if (windowShown_) hideWindow();
  windowShown_ = false;
  // The next run must show the window again and draw all rows.
  redraw_ = true;
}

int TextEditor::cursorRow() const {
  int row = 0;
  // Counts the line ends between the top row and the cursor, which is right only while top_ is a
  // line start. The min gives row 0 when the cursor lies above top_.
  for (std::size_t p = std::min(top_, gap_); p < gap_; ++p) row += at(p) == kCr;
  return row;
}

// --- drawing ---------------------------------------------------------------

void TextEditor::showIfHidden() {
  if (windowShown_) return;
  if (showWindow() == ShowResult::failed) return;
  windowShown_ = true;
  // image_ must mirror the screen, since drawRow skips cells that match it. A newly shown window
  // counts as blank.
  std::memset(image_.data(), ' ', image_.size());
}

void TextEditor::fullRedraw() {
  showIfHidden();
  redraw_ = false;
  if (!windowShown_) return;
  drawRowsFrom(0);
}

void TextEditor::drawRowsFrom(int row) {
  // An edit may have shortened the text to less than top_.
  std::size_t position = std::min(top_, length());
  for (int r = 0; r < row; ++r) position = nextLineStart(position);
  for (int r = row; r < textRows_; ++r) position = drawRow(r, position);
}

std::size_t TextEditor::drawRow(int row, std::size_t position) {
  char* cells = reinterpret_cast<char*>(image_.data()) + static_cast<std::size_t>(row) * textColumns_;
  // These start as an empty range. If cells 3 and 9 change, cells 3 to 9 are written in one call;
  // if none does, last stays below first and nothing is written.
  int first = textColumns_, last = -1;
  auto store = [&](int c, char character) {
    if (cells[c] == character) return;
    cells[c] = character;
    first = std::min(first, c);
    last = std::max(last, c);
  };
  const std::size_t end = length();
  std::size_t p = position;
  int c = 0;
  for (; c < textColumns_ && p < end && at(p) != kCr; ++c, ++p) store(c, at(p));
  // Marks a line that goes on past the window; its remaining characters are not drawn.
  if (c == textColumns_ && p < end && at(p) != kCr) store(c - 1, '+');
  // The last position that still belongs to the bottom row; scrollCheck scrolls once the cursor is
  // beyond it.
  if (row == textRows_ - 1) bottom_ = p;
  for (; c < textColumns_; ++c) store(c, ' ');
  if (last >= first) {
    setWindowCursor(row, first);
    writeCells(cells + first, last - first + 1);
  }
  return nextLineStart(position);
}

void TextEditor::scrollCheck() {
  if (gap_ < top_) {
    top_ = lineStart(gap_);
    redraw_ = true;
    return;
  }
  // bottom_ comes from the last drawing, so it cannot be relied on while a redraw is pending or no
  // window is shown.
  if (redraw_ || !windowShown_) return;
  while (gap_ > bottom_) {
    const std::size_t next = nextLineStart(top_);
    if (next == top_) break;
    top_ = next;
    scrollWindow(1);
    char* cells = reinterpret_cast<char*>(image_.data());
    const std::size_t rowBytes = static_cast<std::size_t>(textColumns_);
    // The image is shifted just as the screen was, so that the two still agree. Then only the
    // bottom row needs drawing, which also renews bottom_ for the loop's test.
    std::memmove(cells, cells + rowBytes, image_.size() - rowBytes);
    std::memset(cells + image_.size() - rowBytes, ' ', rowBytes);
    drawRowsFrom(textRows_ - 1);
  }
}

// --- statistics ------------------------------------------------------------

void TextEditor::showStatistics() {
  TextWindow window(kColourStatistics, kStatisticsRect, {.framed = true, .show = true});
  long lines = 0, words = 0;
  bool inWord = false;
  const std::size_t end = length();
  for (std::size_t p = 0; p < end; ++p) {
    const char c = at(p);
    lines += c == kCr;
    // A word here is a run of letters, unlike in word motion: "don't" counts as two and "123" as
    // none.
    if (isLetter(c) && !inWord) ++words;
    inWord = isLetter(c);
  }
  const std::size_t gapSize = gapEnd_ - gap_;
  const long characters = static_cast<long>(size_ - gapSize);
  // The free room in whole kilobytes, less one: a gap of 10240 bytes shows 9.
  const long memory = static_cast<long>(gapSize / 1024) - 1;
  auto line = [&](int row, const char* label, long value) {
    window.setWindowCursor(row, 0);
    window.writeString(label);
    window.writeNumber(value, 5);
  };
  line(0, "Lines      :", lines);
  line(1, "Words      :", words);
  line(2, "Characters :", characters);
  line(3, "Memory     :", memory);
  window.writeString("K");
  window.setWindowCursor(4, 0);
  window.writeString(modified_ ? "File Dirty :  Yes" : "File Dirty :   No");
  pushCursor(true);
  while (keys_.nextKey() != kKeyEsc) {
  }
  popCursor();
}

}  // namespace tolvar
