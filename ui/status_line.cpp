// The status line on row 24 and its stack of texts.
#include "ui/status_line.h"

#include <memory>
#include <string>
#include <vector>

#include "ui/palette.h"
#include "ui/text_window.h"
#include "ui/ui_internal.h"

namespace tolvar {

namespace {

struct StatusLine {
  std::unique_ptr<TextWindow> window;
  std::vector<std::string> texts;  // at most kStatusStackDepth
  int ignoredPushes = 0;           // pushes beyond the stack, popped first
};

StatusLine& line() {
  static StatusLine s;
  return s;
}

void paintTop() {
  StatusLine& s = line();
  s.window->paintWindow();
  s.window->writeString(s.texts.back());
}

// The stack, its window created on first use.
StatusLine& createdLine() {
  StatusLine& s = line();
  if (!s.window) {
    s.window = std::make_unique<TextWindow>(kColourStatus, Rect{kStatusRow, 0, kScreenColumns, 1});
  }
  return s;
}

}  // namespace

void pushStatus(std::string_view text) {
  StatusLine& s = createdLine();
  if (static_cast<int>(s.texts.size()) >= kStatusStackDepth) {
    ++s.ignoredPushes;
    return;
  }
  s.texts.emplace_back(text);
  paintTop();
}

void popStatus() {
  StatusLine& s = createdLine();
  if (s.ignoredPushes > 0) {
    --s.ignoredPushes;
    return;
  }
  if (s.texts.empty()) return;
  s.texts.pop_back();
  if (!s.texts.empty()) paintTop();
}

int statusDepth() { return static_cast<int>(line().texts.size()) + line().ignoredPushes; }

void closeStatusLine() {
  StatusLine& s = line();
  s.window.reset();
  s.texts.clear();
  s.ignoredPushes = 0;
}

void resetStatusLine() {
  StatusLine& s = line();
  // The window count is reset separately; release without touching it.
  if (s.window) {
    s.window->hideWindow();
    s.window.reset();
  }
  s.texts.clear();
  s.ignoredPushes = 0;
}

}  // namespace tolvar
