// Paragraph filling: line breaks are moved so that every line of a paragraph
// holds as many words as fit in the window's text columns. Filling works at
// the gap: each output line is produced from the text after the cursor and
// moved in front of it, while the character the cursor belongs to (the
// anchor) is followed so that the cursor can go back to it.
#include <algorithm>

#include "editor/text_editor.h"

namespace tolvar {

namespace {

// The anchor: a buffer index on one side of the gap, and whether the cursor
// belongs on it or just after it.
struct Anchor {
  std::size_t index = 0;
  bool afterGap = true;
  bool cursorOn = true;
};

}  // namespace

void TextEditor::fillParagraphs(FillScope scope) {
  redraw_ = true;
  if (buffer_ == nullptr || !textLoaded_ || textColumns_ < 1) return;

  // The anchor: the character after the cursor, unless that is a line end or
  // the end of the text; then the one before it, and with none before it
  // (the cursor at the start of the text) nothing is filled. When the one
  // before it is a line feed (the cursor starts an empty line, or stands
  // after a line end at the end of the text), the current paragraph is not
  // filled either; the whole text is, the cursor staying just after that
  // line feed (verse output leaves it there). That line end stays: the line
  // after it is empty or is the end of the text, and filling keeps such a
  // line end.
  Anchor anchor;
  if (gapEnd_ < textEnd_ && buffer_[gapEnd_] != kCr) {
    anchor = {gapEnd_, true, true};
  } else if (gap_ == 0 || (buffer_[gap_ - 1] == kLf && scope == FillScope::currentParagraph)) {
    return;
  } else {
    anchor = {gap_ - 1, false, false};
  }

  // Where filling starts: the start of the text, or of the cursor's paragraph
  // (the first line start whose preceding line is empty).
  std::size_t start = 0;
  if (scope == FillScope::currentParagraph) {
    start = lineStart(gap_);
    while (start > 0) {
      const std::size_t previous = lineStart(start - 1);
      if (start - previous == 2) break;  // the line before is CR LF alone
      start = previous;
    }
  }
  const std::size_t gapSize = gapEnd_ - gap_;
  moveCursorTo(start);
  if (!anchor.afterGap) anchor = {anchor.index + gapSize, true, anchor.cursorOn};

  auto isAnchor = [&](std::size_t index, bool afterGap) {
    return anchor.afterGap == afterGap && anchor.index == index;
  };
  auto lineEndAt = [&](std::size_t index) {
    return index + 1 < textEnd_ && buffer_[index] == kCr && buffer_[index + 1] == kLf;
  };
  // Moves count characters from after the gap in front of it.
  auto moveAcross = [&](std::size_t count) {
    if (anchor.afterGap && anchor.index >= gapEnd_ && anchor.index < gapEnd_ + count) {
      anchor = {gap_ + (anchor.index - gapEnd_), false, anchor.cursorOn};
    }
    std::copy(buffer_ + gapEnd_, buffer_ + gapEnd_ + count, buffer_ + gap_);
    gap_ += count;
    gapEnd_ += count;
  };

  const int columns = textColumns_;
  bool stopped = false;
  while (!stopped) {
    // One output line.
    const std::size_t outputStart = gap_;
    int room = columns;
    bool paragraphEnded = false;
    for (;;) {
      const int scanRoom = room;
      std::size_t n = 0;
      while (n < static_cast<std::size_t>(scanRoom) && gapEnd_ + n < textEnd_ && !lineEndAt(gapEnd_ + n)) ++n;
      room -= static_cast<int>(n);
      const std::size_t next = gapEnd_ + n;
      if (next >= textEnd_) {
        moveAcross(n);
        paragraphEnded = true;
        break;
      }
      if (lineEndAt(next)) {
        if (next + 2 >= textEnd_) {
          moveAcross(n + 2);
          paragraphEnded = true;
          break;
        }
        if (lineEndAt(next + 2)) {
          moveAcross(n + 4);
          room = columns;
          paragraphEnded = true;
          break;
        }
        // The next line continues the paragraph: its line end goes, and a
        // space joins the words unless one is there.
        moveAcross(n);
        gapEnd_ += 2;
        if (room != 0 && room < columns && (buffer_[gap_ - 1] != ' ' || isAnchor(gap_ - 1, false))) {
          buffer_[gap_++] = ' ';
          --room;
        }
        continue;
      }
      // The line is too long: break it at the last space that still fits
      // (the character just past the room may be that space).
      std::size_t space = gapEnd_ + static_cast<std::size_t>(scanRoom) + 1;
      bool found = false;
      for (std::size_t i = gapEnd_ + static_cast<std::size_t>(scanRoom) + 1; i-- > gapEnd_;) {
        if (i < textEnd_ && buffer_[i] == ' ' && !isAnchor(i, true)) {
          space = i;
          found = true;
          break;
        }
      }
      // A break needs a word before it on its line: after spaces alone it
      // would leave an empty line, which ends the paragraph.
      bool wordBefore = false;
      for (std::size_t i = outputStart; i < gap_ && !wordBefore; ++i) wordBefore = buffer_[i] != ' ';
      for (std::size_t i = gapEnd_; found && i < space && !wordBefore; ++i) wordBefore = buffer_[i] != ' ';
      if (found && wordBefore) {
        moveAcross(space - gapEnd_);
        ++gapEnd_;
        // Nor is a run of spaces that ends the line a place for a break (it
        // would add an empty line, or a line end at the end of the text):
        // the spaces go and the line keeps its own end.
        std::size_t end = gapEnd_;
        while (end < textEnd_ && buffer_[end] == ' ' && !isAnchor(end, true)) ++end;
        if (end >= textEnd_ || lineEndAt(end)) {
          gapEnd_ = end;
          while (gap_ > outputStart && buffer_[gap_ - 1] == ' ' && !isAnchor(gap_ - 1, false)) --gap_;
          room = columns - static_cast<int>(gap_ - outputStart);
          continue;
        }
      } else if (scanRoom == columns || !wordBefore) {
        // A word longer than a line, or one after spaces alone, is split.
        moveAcross(static_cast<std::size_t>(scanRoom));
      } else if (buffer_[gapEnd_] == ' ' && !isAnchor(gapEnd_, true)) {
        ++gapEnd_;
      }
      while (wordBefore && gap_ > outputStart && buffer_[gap_ - 1] == ' ' && !isAnchor(gap_ - 1, false))
        --gap_;
      if (gapEnd_ - gap_ < 2) {
        stopped = true;  // no room left for the line end: the rest stays as it is
        break;
      }
      buffer_[gap_++] = kCr;
      buffer_[gap_++] = kLf;
      break;
    }
    if (gapEnd_ >= textEnd_) break;
    if (scope == FillScope::currentParagraph && paragraphEnded) break;
  }

  // The cursor goes back on (or just after) the anchor.
  const std::size_t position = anchor.afterGap ? anchor.index - (gapEnd_ - gap_) : anchor.index;
  moveCursorTo(anchor.cursorOn ? position : position + 1);
  // The window's first row starts a line again if line breaks above it moved.
  top_ = lineStart(std::min(top_, length()));
}

}  // namespace tolvar
