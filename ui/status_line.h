// The status line: one unframed window on row 24 in colour code 4 that shows
// the text on top of a small stack. Menus hold their line of words in a
// StatusScope while they run, so a sub-menu's line replaces its parent's for
// a while.
#pragma once

#include <string_view>

namespace tolvar {

// Entries the status stack holds; pushes beyond it are ignored (and so are
// their matching pops, so the stack stays balanced).
constexpr int kStatusStackDepth = 10;
// Screen row of the status line.
constexpr int kStatusRow = 24;

// Pushes the text (copied). After a push that the stack takes, row 24 is
// cleared in colour code 4 and the top text is written at column 0. The
// first push or pop creates the status window.
void pushStatus(std::string_view text);
// Pops the top entry (nothing when the stack is empty; an ignored push is
// popped first, leaving the screen as it is). A pop that leaves the stack
// non-empty repaints row 24 with the new top text as a push does; a pop that
// empties the stack leaves row 24 as it is.
void popStatus();

// A status-line text for as long as the guard lives: the constructor pushes
// it, the destructor pops it. Guards nest; a guard whose push the full stack
// ignored pops only that ignored push.
class StatusScope {
 public:
  [[nodiscard]] explicit StatusScope(std::string_view text) { pushStatus(text); }
  ~StatusScope() { popStatus(); }
  StatusScope(const StatusScope&) = delete;
  StatusScope& operator=(const StatusScope&) = delete;
};

// Number of texts on the status stack, counting ignored pushes.
int statusDepth();
// Destroys the status window, if it was ever created, so the window count can
// fall to 0 at program end. The stack is emptied.
void closeStatusLine();

}  // namespace tolvar
