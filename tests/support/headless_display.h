// A display that keeps everything in memory, for tests: it answers waits for
// a key from a script, records what the screen showed at each wait, and
// throws ScriptExhausted when the program waits for a key after the script
// has run out.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/key_script.h"
#include "ui/display.h"

namespace tolvar::test {

// Thrown (test-only) when the program waits for a key and none is left.
struct ScriptExhausted : std::exception {
  const char* what() const noexcept override { return "key script exhausted"; }
};

// The screen as text and attributes: 80x25 cells and the cursor.
class ScreenImage {
 public:
  ScreenImage() = default;
  ScreenImage(const Cell* cells, const CursorState& cursor);

  // Row r as UTF-8 (80 characters; code 0 shows as a blank).
  std::string row(int r) const;
  // Row r as the PC character codes (80 bytes).
  std::string rowBytes(int r) const;
  // n cells of row r from column c as UTF-8 / as PC character codes.
  std::string text(int r, int c, int n) const;
  std::string textBytes(int r, int c, int n) const;
  std::uint8_t characterAt(int r, int c) const;
  std::uint8_t attributeAt(int r, int c) const;
  Cell cellAt(int r, int c) const;
  // The attributes of columns c0..c1 of row r as hexadecimal pairs ("4F4F1F").
  std::string attributeRow(int r, int c0 = 0, int c1 = kScreenColumns - 1) const;
  // The attributes of a rectangle, one string per row as attributeRow.
  std::vector<std::string> attributeGrid(int top, int left, int bottom, int right) const;
  // First row whose UTF-8 text contains `utf8`, or -1.
  int findRow(std::string_view utf8) const;
  bool contains(std::string_view utf8) const { return findRow(utf8) >= 0; }
  // All rows with their numbers, for failure messages.
  std::string dump() const;

  const CursorState& cursor() const { return cursor_; }
  bool cursorVisible() const { return (cursor_.shape & kCursorHiddenBit) == 0; }

 private:
  std::array<Cell, kScreenCells> cells_{};
  CursorState cursor_{};
};

class HeadlessDisplay : public Display {
 public:
  HeadlessDisplay() = default;

  // Appends the steps of a script (see key_script.h).
  void addScript(std::string_view script);
  void addSteps(const std::vector<ScriptStep>& steps);
  // Keys not yet handed out (pauses not counted).
  int keysLeft() const;
  // Forgets the rest of the script and the recorded frames.
  void clear();

  // What the display pretends to be.
  void setMonochrome(bool mono) { monochrome_ = mono; }
  void setMouseAvailable(bool available) { mouse_ = available; }
  void setInitialCursor(const CursorState& cursor) { initialCursor_ = cursor; }

  // The screen at each wait for a key, in order (the last one is the screen
  // of an unanswered wait when the script ran out).
  const std::vector<ScreenImage>& frames() const { return frames_; }
  // Called at each wait for a key, when its frame is recorded and before the
  // wait is answered, so that a test can look at what the program has done
  // by then (the files it wrote, say); an empty function calls nothing.
  void setWaitObserver(std::function<void()> observer) { waitObserver_ = std::move(observer); }
  // The screen as last presented.
  const ScreenImage& presented() const { return presented_; }
  // With recording on, every presented screen is kept (see presentedScreens).
  void setRecordPresents(bool on) { recordPresents_ = on; }
  const std::vector<ScreenImage>& presentedScreens() const { return presentedScreens_; }
  int presentCount() const { return presentCount_; }
  // Milliseconds the program asked to wait (no real time passes).
  long totalDelayMs() const { return totalDelayMs_; }
  int delayCount() const { return delayCount_; }
  bool mouseReporting() const { return mouseReporting_; }

  bool monochrome() const override { return monochrome_; }
  bool mouseAvailable() const override { return mouse_; }
  CursorState initialCursor() const override { return initialCursor_; }
  void present(const Cell* cells, const CursorState& cursor) override;
  void waitForInput(int timeoutMs) override;
  void delay(int ms) override;
  void setMouseReporting(bool on) override { mouseReporting_ = on; }
  void suspend() override { ++suspendCount_; }
  void resume() override { ++resumeCount_; }
  // How often the terminal was handed to another program and taken back.
  int suspendCount() const { return suspendCount_; }
  int resumeCount() const { return resumeCount_; }

 private:
  // Hands a step's key or click to the program.
  void deliver(const ScriptStep& step);

  std::deque<ScriptStep> script_;
  std::vector<ScreenImage> frames_;
  std::function<void()> waitObserver_;
  ScreenImage presented_;
  bool recordPresents_ = false;
  std::vector<ScreenImage> presentedScreens_;
  int presentCount_ = 0;
  long totalDelayMs_ = 0;
  int delayCount_ = 0;
  bool monochrome_ = false;
  bool mouse_ = false;
  bool mouseReporting_ = false;
  int suspendCount_ = 0;
  int resumeCount_ = 0;
  CursorState initialCursor_{24, 0, kCursorNormalColour};
};

}  // namespace tolvar::test
