// The help compiler: turns the readable help source (help/texts/help.txt) into
// the help file marnoth.hlp that the help viewer reads (format: help/help_format.h).
//
// Source format, line by line:
//
//   %% any text               a comment, ignored everywhere
//   %window ROW COL W H       once, before the first topic: the screen row and
//                             column of the help window's outer top-left corner
//                             and the width and height of its text area
//   %topic NAME               starts a topic; NAME is 1 to 21 printable ASCII
//                             characters, unique ignoring letter case
//   (blank line)              ends a paragraph and leaves one empty row
//   |TEXT                     one row exactly as it stands (the "|" is dropped)
//   LABEL  TEXT               a line with two or more spaces inside it starts an
//                             item: LABEL and the gap stay as typed, TEXT wraps
//                             and its further rows line up under its first word;
//                             following lines that start with a space continue it
//   TEXT                      any other line: a plain paragraph; the following
//                             text lines join it (their leading spaces dropped)
//                             until a blank line, a "|" row, an item or a directive
//
// Paragraphs are wrapped between words to rows of exactly the text width: the
// viewer breaks the stream every W characters, so each row but the last is
// padded with spaces, and runs of three or more spaces are stored as 0xFF n.
// Only printable ASCII is accepted in the text (no tabs, no other bytes).
//
// Checks, each an error with the source line and the topic named, against the
// viewer's limits in help/help_format.h: a row or a word wider than the
// window, a topic with more rows than the window, a topic whose laid-out text
// (characters plus the CR LF after every full row) exceeds the viewer's
// 2,000-byte layout buffer or whose stored text exceeds 2,011 bytes, a window
// (with its one-cell shadow) off the 80 x 25 screen or over the topic list,
// which stands at column 1 and is as wide as the longest topic name plus its
// frame (plus its shadow).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "help/help_format.h"
#include "ui/screen.h"

namespace tolvar {

// One topic as laid out: its name and its rows (none wider than the window).
struct CompiledHelpTopic {
  std::string name;
  std::vector<std::string> rows;
  std::vector<uint8_t> text;  // the stored text: padded rows, 0xFF n runs
};

// The result of a compilation.
struct CompiledHelp {
  int row = 0, column = 0, width = 0, height = 0;
  std::vector<CompiledHelpTopic> topics;
};

// Parses and lays out the source. True on success; on failure false with
// `error` set to "line N: message" (the message names the topic if there is one).
// With `checkFit` false the window's place and the topics' row counts and
// layout sizes are not checked (for looking at a draft with --show).
bool compileHelp(std::string_view source, CompiledHelp& result, std::string& error, bool checkFit = true);

// The help file image of a successful compilation.
std::vector<uint8_t> helpFileBytes(const CompiledHelp& help);

// The stored form of laid-out rows for a window `width` columns wide: every
// row but the last padded to `width`, runs of 3 or more spaces as 0xFF n.
std::vector<uint8_t> encodeHelpRows(const std::vector<std::string>& rows, int width);

// The number of bytes the viewer's layout makes of `characters` characters
// in rows of `width`: the characters plus CR LF after every full row.
int helpLayoutSize(int characters, int width);

}  // namespace tolvar
