// The screen window output channel.
#include "shell/window_channel.h"

#include "ui/palette.h"

namespace tolvar {

WriteFailed WindowChannel::writeText(std::string_view text) {
  window_.writeWords(text);
  return false;
}

WriteFailed WindowChannel::newLine() {
  window_.lineFeed();
  return false;
}

void WindowChannel::highlight(bool on) { window_.setColour(on ? kColourHighlight : kColourVerse); }

}  // namespace tolvar
