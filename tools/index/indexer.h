// The data builder: turns a verse text, one verse a line as
// "<book> <chapter>:<verse> <text>", into bible.ind and the 66 book files.
//
// Words: a word starts with an ASCII letter and goes on with letters,
// apostrophes, and hyphens that are followed by a letter (loving-kindness,
// lord's and sons' are words; in "sin--" both hyphens are separators). Every
// other character but the space is a one-byte separator token and must be
// below 0x40; spaces are not stored. The vocabulary holds the words in lower
// case in the word table's order; a word's frequency is its number of
// occurrences, its occurrence data the verses it occurs in, each once, each
// step in the shortest form that expresses it.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "core/verse_ref.h"

namespace tolvar {

// The name of book's scripture text file: "b01" to "b66".
std::string bookFileNameFor(int book);

// The case code a word is stored with: 1 when it has at least two letters,
// no hyphen, and every letter before its first apostrophe is upper case
// (LORD, LORD's); 3 when its first letter is upper case; 2 otherwise.
int caseCodeOf(std::string_view word);

// Appends the shortest occurrence entry that changes from into to.
void encodeOccurrenceStep(const VerseRef& from, const VerseRef& to, std::vector<std::uint8_t>& out);

// Builds the data set from input into the folder dir (created if missing).
// Everything is written under temporary names and renamed at the end, so on
// failure dir is left as it was. On failure error holds a message naming the
// input line ("line 12: unknown book 'Gem'") and false is returned.
bool buildIndex(std::istream& input, const std::string& dir, std::string& error);

// The same for verse lines given in memory.
bool buildIndexFromLines(const std::vector<std::string>& lines, const std::string& dir,
                         std::string& error);

}  // namespace tolvar
