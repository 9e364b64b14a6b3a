// The status line: one unframed window on row 24 in colour code 4 that shows
// the text on top of a small stack. Menus push their line of words on entry
// and pop it when done, so a sub-menu's line replaces its parent's for a while.
#pragma once

namespace tolvar {

// Entries the status stack holds; pushes beyond it are ignored (and so are
// their matching pops, so the stack stays balanced).
constexpr int kStatusStackDepth = 10;
// Screen row of the status line.
constexpr int kStatusRow = 24;

// A non-null text is pushed (the text is copied); nullptr pops the top entry
// (nothing when the stack is empty). After a push, and after a pop that leaves
// the stack non-empty, row 24 is cleared in colour code 4 and the top text is
// written at column 0. A pop that empties the stack leaves row 24 as it is.
// The first call creates the status window.
void setStatus(const char* text);
// Number of texts on the status stack, counting ignored pushes.
int statusDepth();
// Destroys the status window, if it was ever created, so the window count can
// fall to 0 at program end. The stack is emptied.
void closeStatusLine();

}  // namespace tolvar
