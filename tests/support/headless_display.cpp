// The in-memory display of the headless tests.
#include "tests/support/headless_display.h"

#include <csignal>
#include <cstdio>
#include <cstring>

#include "ui/cp437.h"
#include "ui/keys.h"
#include "ui/screen.h"

namespace tolvar::test {

// Copies as many bytes as cells_ holds, so the pointer must lead to a whole screen; later drawing
// leaves the image unchanged.
ScreenImage::ScreenImage(const Cell* cells, const CursorState& cursor) : cursor_(cursor) {
  std::memcpy(cells_.data(), cells, sizeof cells_);
}

// A position off the screen reads as cell 0. Without the check, column kScreenColumns of one row
// would read the first cell of the next.
Cell ScreenImage::cellAt(int r, int c) const {
  if (r < 0 || r >= kScreenRows || c < 0 || c >= kScreenColumns) return 0;
  return cells_[r * kScreenColumns + c];
}

std::uint8_t ScreenImage::characterAt(int r, int c) const { return cellCharacter(cellAt(r, c)); }
std::uint8_t ScreenImage::attributeAt(int r, int c) const { return cellAttribute(cellAt(r, c)); }

// One byte per cell, so an offset found in the result is a column distance from c. In text() a
// cell can become several UTF-8 bytes.
std::string ScreenImage::textBytes(int r, int c, int n) const {
  std::string out;
  for (int i = 0; i < n; ++i) out += static_cast<char>(characterAt(r, c + i));
  return out;
}

std::string ScreenImage::text(int r, int c, int n) const {
  std::string out;
  for (int i = 0; i < n; ++i) appendCp437AsUtf8(characterAt(r, c + i), out);
  return out;
}

std::string ScreenImage::row(int r) const { return text(r, 0, kScreenColumns); }
std::string ScreenImage::rowBytes(int r) const { return textBytes(r, 0, kScreenColumns); }

// Both end columns count: columns 0 to 3 with attribute 0x71 give "71717171".
std::string ScreenImage::attributeRow(int r, int c0, int c1) const {
  std::string out;
  char hex[3];
  for (int c = c0; c <= c1; ++c) {
    std::snprintf(hex, sizeof hex, "%02X", attributeAt(r, c));
    out += hex;
  }
  return out;
}

std::vector<std::string> ScreenImage::attributeGrid(int top, int left, int bottom, int right) const {
  std::vector<std::string> out;
  for (int r = top; r <= bottom; ++r) out.push_back(attributeRow(r, left, right));
  return out;
}

// Looks at one row at a time, so text that wraps onto the next row is not found.
int ScreenImage::findRow(std::string_view utf8) const {
  for (int r = 0; r < kScreenRows; ++r) {
    if (row(r).find(utf8) != std::string::npos) return r;
  }
  return -1;
}

std::string ScreenImage::dump() const {
  std::string out;
  char number[8];
  for (int r = 0; r < kScreenRows; ++r) {
    std::snprintf(number, sizeof number, "%2d|", r);
    out += number;
    out += row(r);
    out += "|\n";
  }
  std::snprintf(number, sizeof number, "%d,%d", cursor_.row, cursor_.column);
  out += std::string("cursor ") + number + (cursorVisible() ? " visible\n" : " hidden\n");
  return out;
}

void HeadlessDisplay::addScript(std::string_view script) { addSteps(parseScript(script)); }

void HeadlessDisplay::addSteps(const std::vector<ScriptStep>& steps) {
  script_.insert(script_.end(), steps.begin(), steps.end());
}

int HeadlessDisplay::keysLeft() const {
  int n = 0;
  for (const ScriptStep& s : script_) n += s.isKey() ? 1 : 0;
  return n;
}

// The last presented screen and the counts of presents and delays stay as they are.
void HeadlessDisplay::clear() {
  script_.clear();
  frames_.clear();
  presentedScreens_.clear();
}

void HeadlessDisplay::present(const Cell* cells, const CursorState& cursor) {
  presented_ = ScreenImage(cells, cursor);
  ++presentCount_;
  if (recordPresents_) presentedScreens_.push_back(presented_);
}

// A negative timeout is a real wait for input, any other a mere look.
void HeadlessDisplay::waitForInput(int timeoutMs) {
  // The terminal goes away: the key-reading point sees the request next.
  if (!script_.empty() && script_.front().hangUp) {
    script_.pop_front();
    requestTermination(SIGHUP);
    return;
  }
  if (timeoutMs >= 0) {
    // A look without waiting: a pause answers it with nothing.
    if (script_.empty()) return;
    ScriptStep& front = script_.front();
    if (front.idle > 0) {
      // A pause of 2 answers two looks with nothing; the third look gets the step behind it.
      if (--front.idle == 0) script_.pop_front();
      return;
    }
    deliver(front);
    script_.pop_front();
    return;
  }
  // Recorded before the script is examined, so the screen at which the keys run out is kept too.
  frames_.emplace_back(screenCells(), hardwareCursor());
  // Runs before the next step is chosen, so steps it adds can still answer this wait.
  if (waitObserver_) waitObserver_();
  while (!script_.empty() && script_.front().idle > 0) script_.pop_front();
  if (script_.empty()) throw ScriptExhausted();
  // The check at the top saw only the front step; a hang-up behind pauses comes to light here.
  if (script_.front().hangUp) {
    script_.pop_front();
    requestTermination(SIGHUP);
    return;
  }
  deliver(script_.front());
  script_.pop_front();
}

void HeadlessDisplay::deliver(const ScriptStep& step) {
  // A click reaches the program only while it has asked for clicks, as on a
  // terminal; otherwise it is lost.
  if (step.click) {
    // A lost click still uses up its step, so the wait returns with no input queued.
    if (mouseReporting_) pushMouseClick(step.at);
  } else {
    pushKey(step.key);
  }
}

// Only adds up the time, without sleeping. The count includes the current delay, so an override
// that calls this first sees 1 in the first delay.
void HeadlessDisplay::delay(int ms) {
  totalDelayMs_ += ms;
  ++delayCount_;
}

}  // namespace tolvar::test
