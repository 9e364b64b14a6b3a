// The short-lived boxes centred on screen row 10: the message box that waits
// for any key, the yes/no question, the one-line text prompt and the
// file-name prompt built on it; and the help hook that the prompt's F1 calls.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "ui/keys.h"

namespace tolvar {

// Bytes of a file-name buffer passed to askFileName (text and terminator).
constexpr int kFileNameBufferSize = 64;
// Bytes of askFileName's input field (59 characters).
constexpr int kFileNameFieldSize = 60;
// Screen row of the top frame line of every box.
constexpr int kBoxTopRow = 10;

// Shows the text followed by " : Press any key" in a framed box with a
// shadow (colour code 7, outer width text length + 18, column (79 - w) / 2),
// with the cursor hidden, waits for one key from the keyboard (getKey; quick
// keys do not answer it) and removes the box. The key is discarded. Texts of
// at most 62 characters fit on the screen.
void messageBox(std::string_view text);

// Shows the question followed by " : (y/n)?" with the cursor visible after it
// and reads keys from the keyboard until one has the scan code of Y or N;
// Shift, Ctrl and Alt do not matter, other keys are ignored. Removes the box
// and returns true for Y. Once termination is requested (ui/keys.h) the
// answer is No (false), the one that keeps data in every question asked.
bool askYesNo(std::string_view question);

// Edits the zero-terminated text in `buffer` (`size` bytes, so at most
// size - 1 characters) at its end, in a box in colour code 6: the caption, a
// space, 0x10, the field of size - 1 cells and 0x11. Keys come from `keys`.
// Enter ends with true, Esc with false (the buffer then holds the text as
// edited so far). Backspace removes the last character. F1 shows help for
// `helpTopic` (which may be null; a non-null topic puts "F1=Help" on the
// frame), and the help viewer reads its keys from `keys` as well. Other keys
// append their character code while there is room, except control codes
// (below 0x20, and 0x7F: Ctrl-letters, Tab, the bytes of escape sequences)
// and code 0 (function and cursor keys), which are ignored. A text already in
// the buffer that is longer than the field is cut to it.
bool inputLine(KeySource& keys, std::string_view caption, char* buffer, int size, const char* helpTopic);

// Asks for a file name with inputLine (kFileNameFieldSize-byte field, no
// help) until it has a file the caller can open, or Esc:
// - the last component of the typed path is cut at its first "." and
//   `extension` is appended ("../notes/x.txt" -> "../notes/x.out"); the
//   folders before it are kept as typed;
// - a leading "~/" stands for the home folder ($HOME);
// - a name whose last component is empty after the cut ("", "notes/",
//   ".hidden") is not accepted: the prompt comes back with the typed text;
// - an existing file is accepted without a question;
// - a name that is a folder, or a file in a folder that does not exist, gives
//   "Unable to open file" and the prompt comes back;
// - otherwise "File does not exist, create" is asked: N brings the prompt back
//   (showing the name with the extension), Y creates the file empty and it is
//   accepted; when creating fails, "Unable to open file" and the prompt comes
//   back;
// - a name that would not fit in kFileNameBufferSize bytes once "~/" is
//   replaced gives "File name too long" and the prompt comes back.
// So a true result always names a file that exists. It is copied into `name`
// (kFileNameBufferSize bytes, which also gives the initial text) and true is
// returned; Esc returns false and leaves `name` unchanged.
bool askFileName(KeySource& keys, std::string_view caption, std::string_view extension, char* name);

// What shows help for a topic (null: the help system's default); the viewer
// reads its keys from `keys`, the key source of whoever asked for help.
using HelpHandler = std::function<void(const char* topic, KeySource& keys)>;

// Installs the help viewer; `defaultKeys` is the key source that the
// one-argument showHelp hands it and must stay alive while the handler is
// installed. An empty handler makes help do nothing.
void setHelpHandler(HelpHandler handler, KeySource& defaultKeys);
// Removes the handler: help does nothing.
void setHelpHandler(std::nullptr_t);
// Shows help for a topic through the installed handler, which reads its keys
// from `keys`.
void showHelp(const char* topic, KeySource& keys);
// Shows help for a topic through the installed handler, which reads its keys
// from the source it was installed with (the main program's key reader).
void showHelp(const char* topic);

}  // namespace tolvar
