// Hooks the toolkit's own files share with each other (not for other layers).
#pragma once

namespace tolvar {

// The next refreshScreen presents the screen even when no cell changed.
void markScreenChanged();
// Empties the queue of mouse clicks.
void clearMouseClicks();
// Destroys the status window without painting and empties the status stack.
void resetStatusLine();
// Removes the installed help handler.
void resetHelpHandler();

}  // namespace tolvar
