// The search lists and the matcher of the combined search.
#include "search/search_lists.h"

#include "core/notice.h"
#include "search/occurrences.h"
#include "search/phrase.h"

namespace tolvar {

bool WordNode::matches(const void* key) const { return key == static_cast<const void*>(word_); }

ItemList& chosenList(SearchLists& lists, ListChoice choice) {
  switch (choice) {
    case ListChoice::generators:
      return lists.generators;
    case ListChoice::restricters:
      return lists.restricters;
    case ListChoice::eliminators:
      break;
  }
  return lists.eliminators;
}

bool isOnList(const ItemList& list, const WordRecord* word) {
  for (const ListNode* node = list.front(); node != nullptr; node = node->next())
    if (&nodeWord(node) == word) return true;
  return false;
}

bool addToList(ItemList& list, WordRecord& word, WordTable& words) {
  if (isOnList(list, &word)) {
    notice().message("Word already on search list");
    return false;
  }
  MemoryCharge charge = words.chargeOrPurgeQuietly(kSearchNodeBytes);
  if (!charge) {
    notice().message("Out of memory");
    return false;
  }
  // Rarest first; a new word goes in front of the words of equal frequency.
  list.rewind();
  while (list.hasCurrent() && nodeWord(list.current()).frequency < word.frequency) list.advance();
  list.insert(std::make_unique<WordNode>(word, std::move(charge)));
  return true;
}

bool removeFromList(ItemList& list, const WordRecord* word) {
  list.find(word);
  if (!list.hasCurrent()) {
    notice().message("Word not on search list");
    return false;
  }
  list.removeCurrent();
  return true;
}

std::vector<const WordRecord*> showList(const ItemList& list) {
  std::vector<const WordRecord*> out;
  for (const ListNode* node = list.front(); node != nullptr; node = node->next())
    out.push_back(&nodeWord(node));
  return out;
}

void applyToList(SearchLists& lists, ListChoice choice, ListAction action, WordRecord& word,
                 WordTable& words) {
  ItemList& list = chosenList(lists, choice);
  if (action == ListAction::add)
    addToList(list, word, words);
  else
    removeFromList(list, &word);
  lists.phraseLength = 0;
}

void wipeLists(SearchLists& lists) {
  lists.generators.clear();
  lists.restricters.clear();
  lists.eliminators.clear();
  lists.phraseLength = 0;
  lists.matchCount = -1;
}

namespace {

// Whether a step of the search's start may use the word's list: loaded, or
// loadable while no load has failed yet.
bool mayLoad(const SearchLists& lists, const WordRecord& word) {
  return word.loaded() || !lists.shortOfMemory;
}

}  // namespace

void prepareList(SearchLists& lists, ItemList& list, const SearchContext& context) {
  for (const ListNode* node = list.front(); node != nullptr; node = node->next()) {
    WordRecord& word = nodeWord(node);
    if (!mayLoad(lists, word)) {
      // Loaded later at its start; a place noted by a purge belongs to the
      // search before this one.
      word.resumePending = false;
      continue;
    }
    rewind(context.words, word);
    if (!word.loaded()) {
      lists.shortOfMemory = true;
      continue;
    }
    seekBefore(context.words, word, context.frontMark, context.backMark);
  }
}

namespace {

void markExhausted(WordRecord& word) {
  if (word.loaded()) word.cursor->verse = noVerse;
}

// Steps the word on; marks it exhausted when there is no further occurrence
// inside the range.
void stepGenerator(WordRecord& word, const SearchContext& context) {
  if (!loadToResume(context.words, word) || !nextOccurrence(context.words, word, context.backMark))
    markExhausted(word);
}

// A generator that stands before its first entry, (0, 0, 0), was added to
// the pattern after the search was prepared: that position is no verse and
// must never become the current one. It joins the search after the verses
// the search has dealt with (the last verse taken, or the front mark when
// none has been). Every other generator goes on from where its cursor
// stands, even when another search moved that shared cursor.
void joinSearch(WordRecord& word, const SearchLists& lists, const SearchContext& context) {
  if (!word.loaded() || word.cursor->verse != VerseRef{}) return;
  for (;;) {
    if (!nextOccurrence(context.words, word, context.backMark)) {
      markExhausted(word);
      return;
    }
    const std::uint32_t verse = orderKey(word.cursor->verse);
    const bool behind = verse < orderKey(lists.searchFloor) ||
                        (lists.haveCandidate && verse <= orderKey(lists.lastCandidate));
    if (!behind) return;
  }
}

}  // namespace

void prepareSearch(SearchLists& lists, const SearchContext& context) {
  preparePattern(lists);
  lists.searchFloor = context.frontMark;
  lists.lastCandidate = VerseRef{};
  lists.haveCandidate = false;
  lists.haveRetry = false;
  for (const ListNode* node = lists.generators.front(); node != nullptr; node = node->next()) {
    WordRecord& word = nodeWord(node);
    if (mayLoad(lists, word)) stepGenerator(word, context);
    if (!word.loaded()) {
      // Not stepped into the range: a place a purge noted may lie before the
      // front mark, so the list comes back at its start and joins the
      // search from there (joinSearch).
      word.resumePending = false;
      lists.shortOfMemory = true;
    }
  }
  for (const ListNode* node = lists.eliminators.front(); node != nullptr; node = node->next()) {
    WordRecord& word = nodeWord(node);
    if (!mayLoad(lists, word)) continue;  // tested from the start of its list
    if (loadToResume(context.words, word))
      nextOccurrence(context.words, word, context.backMark);
    else
      lists.shortOfMemory = true;
  }
}

void startSearch(SearchLists& lists, const SearchContext& context) {
  lists.shortOfMemory = false;
  prepareList(lists, lists.restricters, context);
  prepareList(lists, lists.generators, context);
  prepareList(lists, lists.eliminators, context);
  prepareSearch(lists, context);
}

bool findNextMatch(SearchLists& lists, const SearchContext& context, VerseRef& currentVerse) {
  WordTable& words = context.words;
  lists.shortOfMemory = false;
  // A list that cannot be loaded (reported) ends the call short of memory.
  auto shortOfMemory = [&] {
    lists.shortOfMemory = true;
    return false;
  };
  for (;;) {
    VerseRef candidate = noVerse;
    if (lists.haveRetry) {
      // The last call ran out of memory while it checked this verse.
      candidate = lists.retryCandidate;
      lists.haveRetry = false;
    } else {
      // The smallest verse among the generators; the others standing on it move on.
      WordRecord* best = nullptr;
      for (const ListNode* node = lists.generators.front(); node != nullptr; node = node->next()) {
        WordRecord& word = nodeWord(node);
        if (!loadToResume(words, word)) return shortOfMemory();
        joinSearch(word, lists, context);
        const VerseRef verse = word.cursor->verse;
        if (orderKey(verse) < orderKey(candidate)) {
          candidate = verse;
          best = &word;
        } else if (verse == candidate && verse != noVerse) {
          stepGenerator(word, context);
        }
      }
      if (best == nullptr) return false;
      // A later generator's load may have released best's list; reload it
      // (a failure ends the search rather than losing its verses).
      if (!loadToResume(words, *best)) return shortOfMemory();
      stepGenerator(*best, context);
      lists.lastCandidate = candidate;
      lists.haveCandidate = true;
    }

    // A list that cannot be loaded ends the call; the next call checks
    // the same verse again, so it is not lost.
    auto unloadable = [&](WordRecord& word) {
      if (loadToResume(words, word)) return false;
      lists.retryCandidate = candidate;
      lists.haveRetry = true;
      return true;
    };
    bool rejected = false;
    for (const ListNode* node = lists.restricters.front(); node != nullptr && !rejected;
         node = node->next()) {
      WordRecord& word = nodeWord(node);
      if (unloadable(word)) return shortOfMemory();
      rejected = advanceTo(words, word, candidate, context.backMark);
    }
    for (const ListNode* node = lists.eliminators.front(); node != nullptr && !rejected;
         node = node->next()) {
      WordRecord& word = nodeWord(node);
      if (unloadable(word)) return shortOfMemory();
      rejected = !advanceTo(words, word, candidate, context.backMark);
    }
    if (rejected) continue;

    bool accepted = true;
    if (lists.radius != 0)
      accepted = proximityTest(lists, context.text, candidate);
    else if (lists.phraseLength != 0)
      accepted = phraseTest(lists, context.text, candidate);
    if (accepted) {
      currentVerse = candidate;
      return true;
    }
  }
}

std::int32_t countMatches(SearchLists& lists, const SearchContext& context, VerseRef& currentVerse) {
  startSearch(lists, context);
  lists.matchCount = 0;
  if (!lists.generators.notEmpty()) {
    notice().message("No active search list");
    return 0;
  }
  // The start's shortage was reported; a call now could only report it again.
  if (!lists.shortOfMemory)
    while (findNextMatch(lists, context, currentVerse)) ++lists.matchCount;
  if (lists.shortOfMemory) lists.matchCount = -1;
  return lists.matchCount;
}

}  // namespace tolvar
