// Turns the bytes a terminal sends into BIOS-style key codes and mouse clicks.
// Pure: it is handed the bytes and the time they arrived, so a lone Esc and
// Alt+key (Esc followed at once by the key) are told apart by a short timeout
// without the decoder ever reading a clock or a file.
//
// Understood input:
// - plain characters (ASCII, and UTF-8 mapped to the PC character set; others
//   are dropped), control characters as Ctrl-letter codes, 0x7F and 0x08 as
//   Backspace, CR as Enter, LF as Ctrl-Enter, Tab;
// - Esc + key as Alt+key, Esc alone (nothing more within kEscapeTimeoutMs);
// - CSI and SS3 sequences of xterm, tmux/screen, rxvt and the Linux console:
//   arrows, Home/End/PgUp/PgDn/Insert/Delete (ESC [ n ~ and ESC [ A..H, ESC O
//   A..H), F1-F12 (ESC O P..S, ESC [ 11..24 ~, ESC [ [ A..E), the xterm
//   modifier parameter (ESC [ 1 ; m X, ESC [ n ; m ~) for Shift, Alt and Ctrl,
//   and ESC [ 23..34 ~ as Shift-F1..Shift-F10 (Linux console and rxvt), rxvt's
//   "^" / "$" finals and ESC [ a..d / ESC O a..d for Shift / Ctrl arrows;
// - mouse reports, SGR (ESC [ < b ; x ; y M/m) and X10 (ESC [ M b x y):
//   presses become MouseClick events, releases and motion are dropped.
// Unknown sequences are consumed whole and give nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "ui/display.h"
#include "ui/keys.h"

namespace tolvar {

// One decoded input event.
struct InputEvent {
  enum class Kind { Key, Click };
  Kind kind = Kind::Key;
  Key key = 0;         // for Kind::Key
  MouseClick click{};  // for Kind::Click
};

class KeyDecoder {
 public:
  // How long an Esc waits for a following byte before it counts as Esc alone.
  static constexpr int kEscapeTimeoutMs = 40;
  // Longest escape sequence kept; longer ones are dropped.
  static constexpr std::size_t kMaxSequence = 32;

  // Hands the decoder bytes that arrived at time `nowMs` (any monotonic clock).
  void feed(std::string_view bytes, std::int64_t nowMs);
  // Resolves what waits for more bytes once the timeout has passed at `nowMs`
  // (a lone Esc becomes Esc, an unfinished sequence is dropped or resolved).
  void tick(std::int64_t nowMs);
  // Milliseconds from `nowMs` until tick must be called, or -1 when nothing waits.
  int timeoutMs(std::int64_t nowMs) const;
  // True when decoded events are ready.
  bool hasEvent() const { return !events_.empty(); }
  // Removes and returns the oldest decoded event; hasEvent must be true.
  InputEvent takeEvent();
  // Forgets pending bytes and events.
  void reset();

 private:
  void decode(bool timedOut);
  bool decodeEscape(bool timedOut);
  bool decodeCsi(std::size_t start, bool timedOut, std::size_t& used);
  bool decodeUtf8(bool timedOut);
  void emitKey(Key key);
  void emitClick(const MouseClick& click);

  std::string pending_;
  std::int64_t pendingSince_ = 0;
  std::deque<InputEvent> events_;
};

}  // namespace tolvar
