// Hit histories and the Search, Next and Previous commands built on them.
#include "search/history.h"

#include "core/notice.h"
#include "search/hook_status.h"
#include "search/occurrences.h"

namespace tolvar {

bool VerseNode::matches(const void* key) const {
  return key != nullptr && *static_cast<const VerseRef*>(key) == verse;
}

void History::recordHit(const VerseRef& verse) {
  if (list_.count() >= kHistoryCapacity) {
    list_.rewind();
    list_.removeCurrent();
  }
  list_.append(std::make_unique<VerseNode>(verse));
  list_.toEnd();
}

bool History::forward(VerseRef& verse) {
  list_.advance();
  if (!list_.hasCurrent()) return false;
  verse = static_cast<VerseNode*>(list_.current())->verse;
  return true;
}

bool History::backward(VerseRef& verse) {
  if (!list_.back()) return false;
  verse = static_cast<VerseNode*>(list_.current())->verse;
  return true;
}

int History::size() const {
  int n = 0;
  for (const ListNode* node = list_.front(); node != nullptr; node = node->next()) ++n;
  return n;
}

std::vector<VerseRef> History::verses() const {
  std::vector<VerseRef> out;
  for (const ListNode* node = list_.front(); node != nullptr; node = node->next())
    out.push_back(static_cast<const VerseNode*>(node)->verse);
  return out;
}

namespace {

void show(HitNavigation& nav) { nav.display.present(nav.currentVerse); }

}  // namespace

void firstOccurrence(HitNavigation& nav, WordRecord& word) {
  rewind(nav.search.words, word);
  if (!word.loaded()) return;  // short of memory, which was reported
  seekBefore(nav.search.words, word, nav.search.frontMark, nav.search.backMark);
  nav.display.clearVerseWindow();
  nav.wordHistory.toEnd();
  nextWordHit(nav, word);
}

void nextWordHit(HitNavigation& nav, WordRecord& word) {
  if (nav.output.highlightMode == HighlightMode::searchWords)
    nav.output.highlightMode = HighlightMode::currentWord;
  VerseRef verse;
  if (nav.wordHistory.forward(verse)) {
    nav.currentVerse = verse;
    show(nav);
    return;
  }
  // A list that a purge released goes on where it stood. A word that has
  // not been walked yet stands before its first entry: its first occurrence
  // inside the range is its first hit, not one before the front mark.
  WordTable& words = nav.search.words;
  // A list that cannot be loaded was reported; it is not the end of the hits.
  if (!loadToResume(words, word)) return;
  if (word.cursor->verse == VerseRef{}) seekBefore(words, word, nav.search.frontMark, nav.search.backMark);
  if (!nextOccurrence(words, word, nav.search.backMark)) {
    notice().message("No more occurences");
    return;
  }
  nav.currentVerse = word.cursor->verse;
  show(nav);
  nav.wordHistory.recordHit(nav.currentVerse);
}

void previousWordHit(HitNavigation& nav) {
  if (nav.output.highlightMode == HighlightMode::searchWords)
    nav.output.highlightMode = HighlightMode::currentWord;
  VerseRef verse;
  if (!nav.wordHistory.backward(verse)) {
    notice().message("Exhaused History");
    return;
  }
  nav.currentVerse = verse;
  show(nav);
}

void nextHit(HitNavigation& nav) {
  if (nav.output.highlightMode == HighlightMode::currentWord)
    nav.output.highlightMode = HighlightMode::searchWords;
  VerseRef verse;
  if (nav.searchHistory.forward(verse)) {
    nav.currentVerse = verse;
    show(nav);
    return;
  }
  if (!nav.lists.generators.notEmpty()) {
    notice().message("No active search list");
    return;
  }
  const HookStatus status(nav.display, "Please Wait");
  if (!findNextMatch(nav.lists, nav.search, nav.currentVerse)) {
    // A shortage was reported; the search goes on at the next Next.
    if (!nav.lists.shortOfMemory) notice().message("No more occurences");
  } else {
    show(nav);
    nav.searchHistory.recordHit(nav.currentVerse);
  }
}

void previousHit(HitNavigation& nav) {
  if (nav.output.highlightMode == HighlightMode::currentWord)
    nav.output.highlightMode = HighlightMode::searchWords;
  VerseRef verse;
  if (!nav.searchHistory.backward(verse)) {
    notice().message("Exhausted history");
    return;
  }
  nav.currentVerse = verse;
  show(nav);
}

void startCombinedSearch(HitNavigation& nav) {
  startSearch(nav.lists, nav.search);
  nav.searchHistory.toEnd();
  // A shortage at the start was reported once; Next goes on from there.
  if (nav.lists.shortOfMemory) return;
  nextHit(nav);
}

}  // namespace tolvar
