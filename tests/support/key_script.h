// Scripted keys for headless screen tests, written in a readable notation.
//
// Notation: plain characters stand for themselves (with the scan code of
// their key: "a" is 0x1E61, "A" 0x1E41, a space 0x3920; UTF-8 characters of
// the PC character set give their code with scan code 0). Names in angle
// brackets stand for one key each, letter case does not matter:
//   <Enter> <Esc> <Tab> <Shift-Tab> <Backspace> (or <BS>) <Space>
//   <Up> <Down> <Left> <Right> <Home> <End> <PgUp> <PgDn>
//   <Ins> (<Insert>) <Del> (<Delete>)
//   <F1> .. <F12>, <Shift-F1> .. <Shift-F10>, <Ctrl-F1> .., <Alt-F1> ..
//   <Ctrl-A> .. <Ctrl-Z> (the letter's scan code and codes 1 to 26)
//   <Ctrl-Left> <Ctrl-Right> <Ctrl-Home> <Ctrl-End> <Ctrl-PgUp> <Ctrl-PgDn>
//   <Ctrl-Up> <Ctrl-Down> <Ctrl-Enter>
//   <Alt-A> .. <Alt-Z>, <Alt-0> .. <Alt-9>, <Alt-=> <Alt--> and other
//   punctuation (as BIOS gives them: Alt-S 0x1F00, Alt-= 0x8300)
//   <lt> and <gt> for the characters "<" and ">"
//   <0x1C0D>: any key code in hexadecimal
//   <Idle> or <Idle:N>: not a key; the next one (or N) looks for a waiting key
//   <Hangup>: not a key; when reached, termination is requested as a hang-up
//   <Click:R,C> and <RightClick:R,C>: not a key; a mouse click on screen row
//   R, column C (left or right button), delivered where a key would be
//   without waiting (peekKey) find none, as if the user paused.
// Example: "Gen 1:1<Enter><Alt-Q>" is G, e, n, space, 1, :, 1, Enter, Alt-Q.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "ui/display.h"
#include "ui/keys.h"

namespace tolvar::test {

// One step of a script: a key, a pause of `idle` looks without waiting, a
// hang-up (termination requested as by SIGHUP when the step is reached), or
// a mouse click.
struct ScriptStep {
  Key key = 0;
  int idle = 0;         // > 0: a pause, key unused
  bool hangUp = false;  // the terminal goes away here, key unused
  bool click = false;   // a mouse click at `at`, key unused
  MouseClick at{};

  // True for a step that stands for a key.
  bool isKey() const { return idle == 0 && !hangUp && !click; }
};

// Thrown for a script that does not follow the notation.
struct ScriptError : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};

// The steps of a script; throws ScriptError on unknown names.
std::vector<ScriptStep> parseScript(std::string_view script);
// Only the keys of a script (pauses left out).
std::vector<Key> parseKeys(std::string_view script);
// The key a name stands for (without the angle brackets), or 0 if unknown.
Key keyFromName(std::string_view name);
// A readable name for a key: the character for printable keys, else "<Name>"
// or "<0xHHHH>".
std::string keyName(Key key);

}  // namespace tolvar::test
