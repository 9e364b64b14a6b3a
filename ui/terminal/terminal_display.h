// The display adapter for real terminals, built on ncursesw: draws the 80x25
// cell screen at the terminal's top-left corner (PC characters as Unicode on a
// UTF-8 terminal, ASCII stand-ins otherwise; a process without any locale
// setting is taken as UTF-8; attributes as 16 colours, 8 colours with bold
// for the bright ones, or monochrome without colour or with NO_COLOR), turns the
// bytes the terminal sends into key codes with KeyDecoder, reports mouse
// clicks when asked, shows a message (word-wrapped to the terminal's width)
// while the terminal is smaller than 80x25 and redraws after a resize.
//
// SIGHUP, SIGTERM, SIGINT and SIGQUIT do not end the program where it
// stands: their handlers only request termination (ui/keys.h), a wait for
// input returns as soon as one arrives, and so does the wait after the
// terminal has gone (end of input or a read error counts as a hang-up). The
// key loops then end, the program tears down in order, and its entry
// restores the terminal and ends by the signal. The terminal is put back on
// every way out: destruction, restoreTerminal and exit; the signal handlers
// themselves touch nothing.
#pragma once

#include <memory>

#include "ui/display.h"

namespace tolvar {

class TerminalDisplay : public Display {
 public:
  // Takes over the terminal on standard input and output. Returns null when
  // they are not a terminal, curses cannot start, or the terminal cannot
  // move its cursor to any place (TERM=dumb, a terminfo entry without "cup"):
  // the caller then reports that it needs a terminal and ends.
  static std::unique_ptr<TerminalDisplay> open();
  // Restores the terminal.
  ~TerminalDisplay() override;

  bool monochrome() const override;
  bool mouseAvailable() const override;
  CursorState initialCursor() const override;
  void present(const Cell* cells, const CursorState& cursor) override;
  void waitForInput(int timeoutMs) override;
  void delay(int ms) override;
  void setMouseReporting(bool on) override;
  void suspend() override;
  void resume() override;

  class Impl;

 private:
  explicit TerminalDisplay(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// Puts the terminal back into the state found at open (cursor shown, colours
// reset, normal screen, line mode). Safe to call any number of times, also
// when no terminal display was opened. Register it as the clean-up hook of
// fatal errors.
void restoreTerminal();

}  // namespace tolvar
