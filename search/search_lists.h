// The combined search: three lists of words (generators: a verse must hold at
// least one; restricters: all; eliminators: none), each kept rarest first,
// and the matcher that merges the generators' occurrence lists into the next
// verse of the pattern inside the range between the front and back marks.
// No result set is built: each call of findNextMatch moves the words' cursors
// on to the next matching verse.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/memory.h"
#include "core/scripture_text.h"
#include "core/verse_ref.h"
#include "core/word_table.h"
#include "ui/item_list.h"

namespace tolvar {

// Words of an exact phrase (and restricters a proximity test looks at).
constexpr int kMaxPhraseWords = 20;
// Bytes a search-list node is charged to the memory account.
constexpr std::size_t kSearchNodeBytes = 10;

// A node of a search list: refers to a word record, never owns it.
class WordNode : public ListNode {
 public:
  WordNode(WordRecord& word, MemoryCharge charge) : word_(&word), charge_(std::move(charge)) {}
  WordRecord& word() const { return *word_; }
  // The key is a const WordRecord*: true for the same record.
  bool matches(const void* key) const override;

 private:
  WordRecord* word_;
  MemoryCharge charge_;
};

// The pattern of the combined search and the state of a running search. The
// shell holds one for the whole run; the quick search (phrase.h) fills it too.
struct SearchLists {
  ItemList generators;   // "Generators (verse must contain at least one)"
  ItemList restricters;  // "Restricters (verse must contain all)"
  ItemList eliminators;  // "Eliminators (verse must not contain)"

  // The exact phrase in typed order, or (during a proximity search) the
  // restricters; phraseLength entries are valid. 0 when there is no phrase.
  std::array<WordRecord*, kMaxPhraseWords> phrase{};
  int phraseLength = 0;
  // failure[p]: the longest proper border of the first p phrase words. One
  // entry more than the phrase table holds, so a border of the whole phrase
  // has room (it is computed but never read).
  std::array<std::uint8_t, kMaxPhraseWords + 1> failure{};
  // Proximity radius in words (a signed byte as typed); 0 when none.
  std::int8_t radius = 0;
  // Verses found by the last count; -1 when not counted since the last change.
  std::int32_t matchCount = -1;
  // Set when a mark of the range moved; the combined-search dialog drops
  // its count and clears it.
  bool rangeChanged = false;

  // The running search: the front mark it was prepared with and the last
  // verse taken from the generators, so that a generator added while it
  // runs joins it after the verses already dealt with.
  VerseRef searchFloor{};
  VerseRef lastCandidate{};
  bool haveCandidate = false;
  // A verse taken from the generators whose check could not be finished
  // because a list could not be loaded; the next findNextMatch checks it.
  VerseRef retryCandidate{};
  bool haveRetry = false;
  // Set when the last startSearch or findNextMatch stopped because a word's
  // list could not be loaded (the shortage was reported): the search has not
  // reached its end, and the next findNextMatch goes on from there.
  bool shortOfMemory = false;
};

// Where a search runs: the word table with the concordance, the scripture
// text, and the front and back marks (owned by the caller).
struct SearchContext {
  WordTable& words;
  ScriptureText& text;
  const VerseRef& frontMark;
  const VerseRef& backMark;
};

enum class ListChoice { generators, restricters, eliminators };

// The list a choice names.
ItemList& chosenList(SearchLists& lists, ListChoice choice);

// The word a list node holds.
inline WordRecord& nodeWord(const ListNode* node) { return static_cast<const WordNode*>(node)->word(); }

// Whether any node of the list holds the word.
bool isOnList(const ItemList& list, const WordRecord* word);

// Inserts the word in ascending order of frequency, in front of the words of
// equal frequency. "Word already on search list" if it is there already;
// "Out of memory" (alone) if the node cannot be charged even after a purge.
// True when the word was added.
bool addToList(ItemList& list, WordRecord& word, WordTable& words);

// Removes the word's node; "Word not on search list" if it has none. True
// when a node was removed.
bool removeFromList(ItemList& list, const WordRecord* word);

// The words of a list in list order (the dialog writes one per line).
std::vector<const WordRecord*> showList(const ItemList& list);

// What the dialog's A and D keys do to the chosen list.
enum class ListAction { add, remove };

// Adds the word to the chosen list or removes it from it, then drops the
// exact phrase (phrase length 0; the radius stays). The list operation of the
// dialog's A and D keys once the list has been chosen.
void applyToList(SearchLists& lists, ListChoice choice, ListAction action, WordRecord& word,
                 WordTable& words);

// Empties the three lists; the phrase length becomes 0 and the match count
// -1; the radius stays (the dialog's W).
void wipeLists(SearchLists& lists);

// Rewinds every word of the list and seeks it to the front mark. Once a
// list cannot be loaded (lists.shortOfMemory is set; the shortage was
// reported), the words that are not loaded are rewound without loading them:
// findNextMatch loads each at the start of its list, so one shortage is one
// message.
void prepareList(SearchLists& lists, ItemList& list, const SearchContext& context);

// Prepares the phrase or proximity tables, then steps every generator and
// eliminator onto its first occurrence in the range; a generator without one
// is marked exhausted (verse (255, 0, 0)). Short of memory, the words not
// loaded are left as prepareList leaves them.
void prepareSearch(SearchLists& lists, const SearchContext& context);

// prepareList on restricters, generators and eliminators, then prepareSearch:
// how every combined search starts. lists.shortOfMemory tells whether a list
// could not be loaded; the search can go on all the same (findNextMatch).
void startSearch(SearchLists& lists, const SearchContext& context);

// The next verse of the pattern after the last one found: on success it is
// stored in currentVerse and true returned. False when there is none or a
// word's list could not be loaded; currentVerse is then unchanged. The words
// go on from their cursors, which they share with every other search (a list
// released by a purge comes back where it stood). A generator standing before
// its first entry (added while the search runs) first moves past the last
// verse taken, so the position before a list's first entry is never
// delivered.
// When a list cannot be loaded the call returns false with lists.shortOfMemory
// set; called again (in the next command, when memory may be released again)
// it goes on from there.
bool findNextMatch(SearchLists& lists, const SearchContext& context, VerseRef& currentVerse);

// Counting (the dialog's O): starts the search and counts every match into
// lists.matchCount (0 first). "No active search list" when there are no
// generators. Leaves every cursor at its end and currentVerse on the last
// match. Returns the count; -1 (in lists.matchCount too) when a list could
// not be loaded, which was reported: a count short of verses is never shown.
std::int32_t countMatches(SearchLists& lists, const SearchContext& context, VerseRef& currentVerse);

}  // namespace tolvar
