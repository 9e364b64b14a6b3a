// The help file (marnoth.hlp): its format, written by the help compiler
// tolvar-help (tools/helpc) and read by the help viewer (help_file.h), and
// the limits of the viewer's buffers and screen layout that the compiler
// checks every topic against. Constants only, so that the compiler uses them
// without the viewer.
//
// Help file, little-endian, made by tolvar-help from help/texts/help.txt:
//
// | offset | size | content                                                  |
// |--------|------|----------------------------------------------------------|
// | 0      | 1    | N, the number of topics, 1 to 127                        |
// | 1      | 1    | screen row of the help window's outer top-left corner    |
// | 2      | 1    | screen column of that corner                             |
// | 3      | 1    | width W of the help text area in columns                 |
// | 4      | 1    | height H of the help text area in rows                   |
// | 5      |      | N topic entries, one after the other                     |
//
// Topic entry:
//
// | size | content                                                   |
// |------|-----------------------------------------------------------|
// | 1    | length L of the topic name, 0 to 21                       |
// | L    | the name, no terminator                                   |
// | 2    | T, the length of the topic's text in bytes                |
// | T    | the text: characters without line breaks, laid out in     |
// |      | rows of exactly W characters; 0xFF n stands for n spaces  |
//
// Example: one topic "Hi" with the text "ab", then 5 spaces, then "cd", in a
// window at row 1, column 20, 57 x 20:
//   01 01 14 39 14   02 48 69   06 00   61 62 FF 05 63 64
#pragma once

#include <cstdint>

namespace tolvar {

constexpr char kHelpFileName[] = "marnoth.hlp";
// Bytes of the header at the start of the file.
constexpr int kHelpHeaderBytes = 5;
constexpr int kHelpMaxTopics = 127;
constexpr int kHelpNameLength = 21;
// In a topic's text, kHelpSpaceRun n stands for n spaces.
constexpr std::uint8_t kHelpSpaceRun = 0xFF;
// Bytes of a topic's text that are read; longer texts are cut.
constexpr int kHelpTextBytes = 2011;
// Bytes of a laid-out topic: characters and the CR LF after each full row.
constexpr int kHelpLayoutBytes = 2000;
// Screen column of the topic list's outer left edge.
constexpr int kHelpListColumn = 1;
// Cells of the shadow right of and below the help window (the topic list's
// pick list has one as wide).
constexpr int kHelpShadow = 1;

}  // namespace tolvar
