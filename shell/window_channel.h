// Verse output into a screen window: words wrap at the window's edge, and
// highlighted words take the highlight colour.
#pragma once

#include "search/output_channel.h"
#include "ui/text_window.h"

namespace tolvar {

class WindowChannel : public OutputChannel {
 public:
  // The window is not owned and must outlive the channel.
  explicit WindowChannel(TextWindow& window) : window_(window) {}
  // Writes word by word at the window's cursor; never fails.
  WriteResult writeText(std::string_view text) override;
  // Moves to the start of the next line, scrolling at the bottom; never fails.
  WriteResult newLine() override;
  // Colour code 9 (highlight) when on, 8 (verse text) when off.
  void highlight(bool on) override;

  TextWindow& window() const { return window_; }

 private:
  TextWindow& window_;
};

}  // namespace tolvar
