// Colour codes and the palette: nothing names a screen attribute directly;
// windows and highlights ask for a colour code, an index into a palette of 13
// PC text attributes, with bit 7 for the reversed pair.
//
// colours.pal (read when the first window opens, from the current directory
// unless the program named other paths, setPaletteFiles):
//
// | offset | size | content                                  |
// |--------|------|------------------------------------------|
// | 0      | 1    | attribute of palette entry 0             |
// | ...    | 1    | ... one byte per entry, in entry order   |
// | 12     | 1    | attribute of palette entry 12            |
//
// Nothing else: no header, no version. A shorter file fills only the entries
// it holds (the others stay 0, black on black); bytes past 13 are ignored.
// Example: the built-in colour palette written out is the 13 bytes
//   1F 1F 4F 1F 1F 71 4F 4F 1F 1E 1F 1F 1F
// and the built-in monochrome one
//   07 07 70 07 07 70 07 07 07 0F 07 07 07
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace tolvar {

constexpr int kPaletteSize = 13;
constexpr char kPaletteFileName[] = "colours.pal";
// The monochrome palette shipped beside it (the built-in monochrome one).
constexpr char kMonoPaletteFileName[] = "mono.pal";

// Colour codes: palette entries and what uses them.
constexpr std::uint8_t kColourBackground = 0;    // background, lower window; reversed: title line
constexpr std::uint8_t kColourPickList = 1;      // pick lists, the meter; reversed: the meter's filled cells
constexpr std::uint8_t kColourPickSelected = 2;  // the selected item of a pick list
constexpr std::uint8_t kColourHelp = 3;          // the help window
constexpr std::uint8_t kColourStatus = 4;        // the status line
constexpr std::uint8_t kColourSpare5 = 5;
constexpr std::uint8_t kColourPrompt = 6;     // text prompts
constexpr std::uint8_t kColourMessage = 7;    // message boxes, yes/no questions, the meter's empty cells
constexpr std::uint8_t kColourVerse = 8;      // verse display and word header; reversed: their highlight
constexpr std::uint8_t kColourHighlight = 9;  // highlighted words in verse output
constexpr std::uint8_t kColourMenu = 10;      // menu windows
constexpr std::uint8_t kColourSpare11 = 11;
constexpr std::uint8_t kColourEditor = 12;  // the editor window
// Bit 7 of a colour code asks for the entry reversed.
constexpr std::uint8_t kColourReversed = 0x80;

// The files that loadPalette reads, one for a colour display and one for a
// monochrome display: both kPaletteFileName (in the current directory) until
// a program sets others, such as the installed colours.pal and mono.pal that
// it found for a folder without a palette of its own. An empty path means
// the built-in palette for that display.
void setPaletteFiles(std::string colour, std::string monochrome);
// The file loadPalette reads for the display (monochrome or colour).
const std::string& paletteFile(bool monochrome);

// Fills the palette from the palette file for the display (paletteFile), or
// with the built-in palette for the display when there is none or it does
// not open. No message either way. Called by initScreen.
void loadPalette();
// The attribute for a colour code: the entry of the low 7 bits (0 for codes
// beyond the palette); with bit 7 reversed: the entry's upper four bits
// become the foreground, its lowest three bits the background (0x1F -> 0x71).
std::uint8_t attributeOf(std::uint8_t code);
// Stores one cell with the attribute of colour code `code`.
void putColouredChar(int row, int column, std::uint8_t code, std::uint8_t character);

// The palette as loaded (all zero before loadPalette).
const std::array<std::uint8_t, kPaletteSize>& palette();
// The built-in palettes.
const std::array<std::uint8_t, kPaletteSize>& builtInPalette(bool monochrome);
// Tests only: empties the palette again.
void resetPalette();

}  // namespace tolvar
