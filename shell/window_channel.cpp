// The screen window output channel.
#include "shell/window_channel.h"

#include "ui/palette.h"

namespace tolvar {

WriteResult WindowChannel::writeText(std::string_view text) {
  // The channel keeps no column itself; wrapping relies on the window's cursor.
  window_.writeWords(text);
  return WriteResult::ok;
}

WriteResult WindowChannel::newLine() {
  window_.lineFeed();
  return WriteResult::ok;
}

// Off sets the verse colour outright, restoring no earlier colour, so nested calls do not stack.
void WindowChannel::highlight(bool on) { window_.setColour(on ? kColourHighlight : kColourVerse); }

}  // namespace tolvar
