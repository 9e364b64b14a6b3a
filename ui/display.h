// The display adapter interface: what brings the cell screen to a real
// terminal (ui/terminal) or keeps it in memory for tests (tests/support), and
// what turns terminal input into key codes and mouse clicks. The toolkit talks
// to exactly one Display at a time.
#pragma once

#include <cstdint>

#include "ui/screen.h"

namespace tolvar {

// The mouse buttons, numbered as terminals report them.
enum class MouseButton { left = 0, middle = 1, right = 2 };

// A mouse click reported by the terminal, in text rows and columns.
struct MouseClick {
  int row = 0;
  int column = 0;
  MouseButton button = MouseButton::left;
};

class Display {
 public:
  virtual ~Display() = default;

  // True when the display shows no colour: the toolkit then works as on a
  // monochrome screen (monochrome palette and cursor shapes).
  virtual bool monochrome() const = 0;
  // True when the display can report mouse clicks.
  virtual bool mouseAvailable() const { return false; }
  // The cursor found on the display before the program drew anything.
  virtual CursorState initialCursor() const { return CursorState{}; }
  // Shows the kScreenCells cells and the cursor. Called only when something
  // changed; an adapter sends only the cells that differ from what it shows.
  virtual void present(const Cell* cells, const CursorState& cursor) = 0;
  // Waits at most `timeoutMs` milliseconds (0: only looks, negative: without
  // limit) for input and delivers what it decodes with pushKey / pushMouseClick.
  // Returns as soon as something was delivered or the time is up, and when
  // termination is requested (ui/keys.h) meanwhile.
  virtual void waitForInput(int timeoutMs) = 0;
  // Waits `ms` milliseconds without spinning; input arriving meanwhile is
  // delivered as by waitForInput. A termination request (ui/keys.h) ends the
  // wait early. The default sleeps.
  virtual void delay(int ms);
  // Asks the display to report mouse clicks (on) or to leave the mouse to the
  // terminal (off, the default).
  virtual void setMouseReporting(bool /*on*/) {}
  // Hands the terminal to another program: leaves full-screen mode (mouse
  // reporting off, the terminal's own modes and screen back) so that what
  // the program prints or draws goes to the terminal as it normally is.
  virtual void suspend() {}
  // Takes the terminal back after suspend: full-screen mode again, mouse
  // reporting as before, and the whole screen drawn afresh at the next
  // present, whatever the other program left on it.
  virtual void resume() {}
};

// Makes `display` the one the toolkit uses; it must stay alive while it is
// installed. nullptr installs the built-in memory-only display, which shows
// nothing and answers every wait for a key with Esc.
void setDisplay(Display* display);
// The display in use.
Display& currentDisplay();

// While it lives, `display` is the one in use; its end installs the
// built-in memory-only display again, however the scope is left.
class InstalledDisplay {
 public:
  explicit InstalledDisplay(Display& display) { setDisplay(&display); }
  ~InstalledDisplay() { setDisplay(nullptr); }
  InstalledDisplay(const InstalledDisplay&) = delete;
  InstalledDisplay& operator=(const InstalledDisplay&) = delete;
};

// Queues a mouse click (called by displays and tests).
void pushMouseClick(const MouseClick& click);
// Takes the oldest queued click without waiting; false when there is none.
// Looks at the display's input first. Only the installer reads clicks.
bool readMouseClick(MouseClick& click);
// Turns the terminal's mouse reporting on or off (off at start).
void enableMouseClicks(bool on);
// Flushes the screen and waits until a key or a click is queued, or
// termination is requested.
void waitForKeyOrClick();

// While it lives, the terminal belongs to another program: it flushes the
// screen and suspends the display; its end resumes the display and marks the
// whole screen for drawing. Keys and clicks queued before are dropped at the
// end, so nothing typed for the other program reaches this one.
class TerminalHandOver {
 public:
  TerminalHandOver();
  ~TerminalHandOver();
  TerminalHandOver(const TerminalHandOver&) = delete;
  TerminalHandOver& operator=(const TerminalHandOver&) = delete;
};

}  // namespace tolvar
