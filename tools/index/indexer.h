// The data builder: turns a verse text, one verse a line as
// "<book> <chapter>:<verse> <text>", into bible.ind and the 66 book files.
//
// Words: a word starts with an ASCII letter and goes on with letters,
// apostrophes, and hyphens that are followed by a letter (loving-kindness,
// lord's and sons' are words; in "sin--" both hyphens are separators). Every
// other character but the space is a one-byte separator token and must be
// from 0x21 to 0x3F (punctuation and digits); spaces are not stored. A tab
// counts as a space everywhere in a line. Other control bytes (below 0x20,
// and 0x7F) and bytes above 0x7F are refused with their line and column
// (columns count bytes from 1). Lines end in a line feed or in a carriage
// return and a line feed; a carriage return anywhere else means CR-only line
// ends, which are refused. A UTF-8 byte-order mark before the first line is
// skipped. The input must hold at least one word. The vocabulary holds the
// words in lower case in the word table's order; a word's frequency is its
// number of occurrences, its occurrence data the verses it occurs in, each
// once, each step in the shortest form that expresses it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/os_file.h"
#include "core/scripture_text.h"
#include "core/verse_ref.h"

namespace tolvar {

// The most distinct words a data set may have. The word table takes one
// more, but word number 0x3FFF with case code 3 would be the token 0xFFFF,
// which readers take for the end of the verse.
constexpr std::uint32_t kMaxBuiltWords = kWordIndexMask;

// The name of book's scripture text file in the first set of names: "b01"
// to "b66". The other sets (data_folder.h) have another first letter.
std::string bookFileNameFor(int book);

// The case code a word is stored with: 1 when it has at least two letters,
// no hyphen, and every letter before its first apostrophe is upper case
// (LORD, LORD's); 3 when its first letter is upper case; 2 otherwise.
int caseCodeOf(std::string_view word);

// Appends the shortest occurrence entry that changes from into to.
void encodeOccurrenceStep(const VerseRef& from, const VerseRef& to, std::vector<std::uint8_t>& out);

// Builds the data set from the lines read from input (through the installed
// file system; input is not closed) into the folder dir, created if missing,
// as installDataSet (data_folder.h) does it: on failure dir is left as it
// was. On failure error holds a message, naming the input line where there
// is one ("line 12: unknown book 'Gem'"), and false is returned. On success
// error is empty, or holds a warning about a step after the new data set was
// in place (old book files that could not be removed).
bool buildIndex(FileHandle input, const std::string& dir, std::string& error);

// The same for verse lines given in memory (without their line feeds).
bool buildIndexFromLines(const std::vector<std::string>& lines, const std::string& dir, std::string& error);

}  // namespace tolvar
