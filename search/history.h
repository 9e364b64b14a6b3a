// Hit navigation: Search, Next and Previous through the occurrences of the
// current word and through the matches of the combined search, each with a
// bounded history of the verses reached, so that Previous walks back and Next
// walks forward again before it searches on.
#pragma once

#include <string_view>

#include "core/navigation.h"
#include "core/verse_ref.h"
#include "core/word_table.h"
#include "search/search_lists.h"
#include "search/verse_output.h"
#include "ui/item_list.h"

namespace tolvar {

// Entries a history keeps; the oldest is dropped to make room.
constexpr int kHistoryCapacity = 25;

// A verse in a history.
class VerseNode : public ListNode {
 public:
  explicit VerseNode(const VerseRef& verse) : verse(verse) {}
  // The key is a const VerseRef*: true for an equal verse.
  bool matches(const void* key) const override;
  VerseRef verse;
};

// The last verses reached by one kind of search, with the list's cursor:
// after a new hit it stands at the end; stepping back puts it on an entry.
class History {
 public:
  // Appends the verse, first dropping the oldest entry when the history
  // holds kHistoryCapacity entries; the cursor is left at the end.
  void recordHit(const VerseRef& verse);
  // Moves the cursor one entry on; true (with the entry's verse) when it
  // then stands on an entry, false at the end.
  bool forward(VerseRef& verse);
  // Moves the cursor one entry back (from the end to the last entry); true
  // with the entry's verse, false when it stood on the first entry or the
  // history is empty.
  bool backward(VerseRef& verse);
  // Cursor after the last entry (Search and S continue the history).
  void toEnd() { list_.toEnd(); }
  // The number of entries; the cursor does not move.
  int size() const;
  // The verses from the oldest to the newest.
  std::vector<VerseRef> verses() const;

 private:
  ItemList list_;
};

// How hit navigation shows what it reaches: present() shows the current
// verse in the verse window (the shell writes it through the screen channel);
// the status hooks push and pop a status-line text ("Please Wait").
class HitDisplay : public VersePresenter {
 public:
  // Clears the verse window (the word Search starts afresh).
  virtual void clearVerseWindow() {}
  virtual void pushStatus(std::string_view) {}
  virtual void popStatus() {}
};

// What hit navigation works on; every member belongs to the caller.
struct HitNavigation {
  SearchContext search;
  SearchLists& lists;
  History& wordHistory;
  History& searchHistory;
  OutputSettings& output;
  VerseRef& currentVerse;
  HitDisplay& display;
};

// The main menu's Search for the current word: from the front mark; clears
// the verse window, moves the word history to its end, then nextWordHit.
// Nothing more when the word's list cannot be loaded (the shortage was
// reported).
void firstOccurrence(HitNavigation& nav, WordRecord& word);
// Next: highlight mode searchWords becomes currentWord; forward through the
// word history, else the word's next occurrence (recorded), else "No more
// occurences". When the list cannot be loaded, only the shortage is
// reported, and the next Next goes on where the word stood.
void nextWordHit(HitNavigation& nav, WordRecord& word);
// Previous: highlight mode searchWords becomes currentWord; back through the
// word history, or "Exhaused History".
void previousWordHit(HitNavigation& nav);
// The dialog's N: highlight mode currentWord becomes searchWords; forward
// through the search history, else "No active search list" without
// generators, else the next match (recorded, with "Please Wait" on the
// status line while it is sought) or "No more occurences" (not after a
// shortage, which findNextMatch reported).
void nextHit(HitNavigation& nav);
// The dialog's P: as previousWordHit with the search history and
// "Exhausted history".
void previousHit(HitNavigation& nav);
// The dialog's S: starts the search, moves the search history to its end,
// then nextHit, unless the start ran short of memory (reported once).
void startCombinedSearch(HitNavigation& nav);

}  // namespace tolvar
