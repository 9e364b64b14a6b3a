// The installed display adapter, the built-in memory-only display, and the
// queue of mouse clicks.
#include "ui/display.h"

#include <time.h>

#include <deque>

#include "ui/keys.h"
#include "ui/ui_internal.h"

namespace tolvar {

namespace {

// Shows nothing; every wait for a key is answered with Esc so that nothing
// can wait forever on a program that has no terminal.
class MemoryDisplay : public Display {
 public:
  bool monochrome() const override { return false; }
  void present(const Cell*, const CursorState&) override {}
  void waitForInput(int timeoutMs) override {
    if (timeoutMs < 0) pushKey(kKeyEsc);
  }
  void delay(int) override {}
};

MemoryDisplay& memoryDisplay() {
  static MemoryDisplay d;
  return d;
}

Display*& installed() {
  static Display* d = nullptr;
  return d;
}

std::deque<MouseClick>& clicks() {
  static std::deque<MouseClick> q;
  return q;
}

}  // namespace

void Display::delay(int ms) {
  if (ms <= 0) return;
  timespec ts{ms / 1000, (ms % 1000) * 1000000L};
  // A signal cuts the sleep short; the rest is slept unless it asked the
  // program to end.
  while (nanosleep(&ts, &ts) != 0 && !terminationRequested()) {
  }
}

void setDisplay(Display* display) {
  installed() = display;
  markScreenChanged();
}

Display& currentDisplay() {
  Display* d = installed();
  return d != nullptr ? *d : memoryDisplay();
}

void pushMouseClick(const MouseClick& click) { clicks().push_back(click); }

bool readMouseClick(MouseClick& click) {
  if (clicks().empty()) currentDisplay().waitForInput(0);
  if (clicks().empty()) return false;
  click = clicks().front();
  clicks().pop_front();
  return true;
}

void enableMouseClicks(bool on) { currentDisplay().setMouseReporting(on); }

void waitForKeyOrClick() {
  for (;;) {
    // After a termination request the caller's next key is Esc.
    if (terminationRequested()) return;
    refreshScreen();
    if (!clicks().empty() || queuedKeyCount() > 0) return;
    currentDisplay().waitForInput(-1);
  }
}

void clearMouseClicks() { clicks().clear(); }

TerminalHandOver::TerminalHandOver() {
  refreshScreen();
  currentDisplay().suspend();
}

TerminalHandOver::~TerminalHandOver() {
  currentDisplay().resume();
  clearKeys();
  clearMouseClicks();
  markScreenChanged();
}

}  // namespace tolvar
