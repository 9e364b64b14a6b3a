// The quick search: a typed line of words becomes a search pattern. Plain
// words must all occur in the verse; with "#" they must occur as an exact
// phrase; with "@" and a digit within that many words of each other. The
// rarest word becomes the only generator and the others restricters; the
// phrase and proximity conditions are tested on each candidate verse's text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/scripture_text.h"
#include "core/verse_ref.h"
#include "core/word_table.h"
#include "search/search_lists.h"

namespace tolvar {

// Bytes of the "Phrase" prompt's input field (68 characters and the
// terminator), as wide as a prompt can be with its frame and shadow.
constexpr int kPhraseFieldSize = 69;

enum class PhraseStatus {
  ok,       // words were taken
  noWords,  // the input held no word (prefixes only, or nothing)
  tooLong,  // more than kMaxPhraseWords words ("Phrase too long")
};

// A typed phrase taken apart, before any word is looked up.
struct ParsedPhrase {
  PhraseStatus status = PhraseStatus::noWords;
  bool plain = true;               // no "#" and no "@" prefix
  std::int8_t radius = 0;          // from "@" and the character after it
  std::vector<std::string> words;  // in typed order
};

// Reads the prefixes and splits the rest into words. Prefixes, until another
// character comes: " " and "!" are skipped; "#" clears plain; "@" and the
// character after it set the radius to that character's code minus that of
// "0" (as a signed byte) and clear plain. An "@" that ends the input sets
// nothing. The rest is split at spaces; empty words are skipped. When 20
// words have been taken and any character is left (a space included), the
// phrase is too long.
ParsedPhrase parsePhrase(std::string_view typed);

// A typed word that the vocabulary lacks and the word used in its place.
struct WordSubstitution {
  std::string typed;
  const WordRecord* used;
};

// What the "Phrase" dialog does with the text it read. The phrase length and
// the radius become 0, then the radius is taken from the prefixes. Too long:
// "Phrase too long", false. No word: "No phrase given" unless a prefix was
// given; the lists stay as they were; true. Otherwise every word is looked up
// with findNearest, the lists are emptied, the rarest word (the later one of
// equal frequencies) becomes the generator and the others restricters (from
// the last typed word to the first, each record once); the phrase length is
// the number of words for "#" alone, else 0. True. A list node that cannot
// be had ("Out of memory") leaves the lists empty: false. When substitutions
// is given it receives every typed word that is not in the vocabulary.
bool applyPhrase(SearchLists& lists, WordTable& words, std::string_view typed,
                 std::vector<WordSubstitution>* substitutions = nullptr);

// Called before each search: for a proximity search copies the restricters
// (the first kMaxPhraseWords of them) into the phrase table and sets the
// phrase length to their number; otherwise computes the failure table of
// the exact phrase.
void preparePattern(SearchLists& lists);

// True if the verse's words hold the exact phrase (separators ignored).
bool phraseTest(const SearchLists& lists, ScriptureText& text, const VerseRef& verse);

// True if at some word of the verse a generator and every restricter of the
// phrase table have all occurred within the last `radius` words.
bool proximityTest(const SearchLists& lists, ScriptureText& text, const VerseRef& verse);

// The "Word to find" dialog's lookup: the word itself (spaces before and
// after it ignored), or its neighbour in the vocabulary when it is not there;
// nullptr only for an empty table.
WordRecord* findWord(WordTable& words, std::string_view typed);

}  // namespace tolvar
