// The search engine when its memory account runs short: each search path
// (the lists of the combined search, the quick search's pattern, the
// occurrence lists and their cursors behind the word search, the combined
// search with its generators, restricters and eliminators, phrases and
// proximity, the count) run under every limit from nothing to what it needs.
// Each either does its work or reports the shortage, never ends a search
// early without saying so, never finds a verse the pattern does not match,
// gives every byte back, and does the same work in full once the limit is
// raised again.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/notice.h"
#include "search/history.h"
#include "search/occurrences.h"
#include "search/phrase.h"
#include "search/run_output.h"
#include "tests/search/search_fixture.h"

namespace tolvar::testing {
namespace {

constexpr char kShortage[] = "Search pattern too big for memory";
constexpr char kNoNode[] = "Out of memory";
constexpr char kNoMore[] = "No more occurences";

const std::vector<std::string> kBible = {
    "Gen 1:1 alpha filler",       "Gen 1:2 beta filler gamma",  "Gen 1:3 alpha beta filler",
    "Gen 1:4 filler gamma",       "Gen 1:5 beta alpha gamma",   "Gen 1:6 filler",
    "Gen 1:7 alpha filler gamma", "Gen 2:1 alpha filler delta", "Ex 1:1 beta filler alpha",
    "Ex 1:2 alpha gamma delta",   "Lev 1:1 beta filler",        "Num 3:4 gamma alpha beta",
    "Mat 1:1 alpha beta gamma",   "Rev 22:21 alpha beta gamma",
};

// What loading the word's list costs: its cursor and its data.
std::size_t listCost(DataSet& data, const char* word) {
  WordRecord& record = data.word(word);
  EXPECT_FALSE(record.loaded());
  const std::size_t before = data.account().used();
  EXPECT_TRUE(loadOccurrences(data.words(), record));
  const std::size_t cost = data.account().used() - before;
  record.cursor.reset();
  return cost;
}

// Releases every loaded list and starts a new command.
void releaseLists(DataSet& data) {
  data.words().endCommand();
  data.words().purge();
  data.words().endCommand();
}

// A search pattern: the words of the three lists, or a typed phrase.
struct Pattern {
  const char* name;
  std::vector<const char*> generators, restricters, eliminators;
  const char* phrase = nullptr;
};

const std::vector<Pattern> kPatterns = {
    {"one generator", {"gamma"}, {}, {}},
    {"two generators", {"delta", "beta"}, {}, {}},
    {"restricter", {"beta"}, {"gamma"}, {}},
    {"eliminator", {"alpha"}, {}, {"gamma"}},
    {"all three lists", {"beta", "delta"}, {"alpha"}, {"filler"}},
    {"exact phrase", {}, {}, {}, "#alpha beta"},
    {"proximity", {}, {}, {}, "@2 gamma alpha"},
    {"all words", {}, {}, {}, "beta gamma alpha"},
};

void fill(SearchLists& lists, DataSet& data, const Pattern& pattern) {
  if (pattern.phrase != nullptr) {
    ASSERT_TRUE(applyPhrase(lists, data.words(), pattern.phrase));
    return;
  }
  for (const char* w : pattern.generators)
    ASSERT_TRUE(addToList(lists.generators, data.word(w), data.words()));
  for (const char* w : pattern.restricters)
    ASSERT_TRUE(addToList(lists.restricters, data.word(w), data.words()));
  for (const char* w : pattern.eliminators)
    ASSERT_TRUE(addToList(lists.eliminators, data.word(w), data.words()));
}

// The words of a pattern's lists.
std::vector<const WordRecord*> patternWords(const SearchLists& lists) {
  std::vector<const WordRecord*> all;
  for (const ItemList* list : {&lists.generators, &lists.restricters, &lists.eliminators}) {
    const std::vector<const WordRecord*> words = showList(*list);
    all.insert(all.end(), words.begin(), words.end());
  }
  return all;
}

// The messages a step told, which must be the shortage at most once; true
// when it told one.
bool toldShortage(const RecordingNotice& notice, std::size_t before) {
  const std::vector<std::string> told(notice.messages.begin() + static_cast<std::ptrdiff_t>(before),
                                      notice.messages.end());
  EXPECT_LE(told.size(), 1u) << "one report for one step";
  for (const std::string& message : told) EXPECT_EQ(message, kShortage);
  return !told.empty();
}

// The nodes of the combined search's lists: each costs kSearchNodeBytes, and
// one that cannot be had is "Out of memory" with the list as it was.
TEST(SearchMemory, ListNodesUnderEveryLimit) {
  DataSet data(kBible);
  ASSERT_TRUE(data.ok());
  RecordingNotice notice;
  ScopedNotice scoped(notice);
  const std::vector<const char*> words = {"alpha", "beta", "gamma", "delta"};
  const std::size_t base = data.account().used();
  for (std::size_t limit = 0; limit <= words.size() * kSearchNodeBytes + 1; ++limit) {
    SCOPED_TRACE("limit " + std::to_string(limit));
    notice.messages.clear();
    SearchLists lists;
    std::vector<std::string> added;
    {
      ScopedMemoryLimit small(data.account(), base + limit);
      for (const char* w : words) {
        const bool room = data.account().available() >= kSearchNodeBytes;
        EXPECT_EQ(addToList(lists.restricters, data.word(w), data.words()), room);
        if (room) added.emplace_back(w);
      }
    }
    const std::size_t fit = std::min(words.size(), limit / kSearchNodeBytes);
    EXPECT_EQ(added.size(), fit);
    EXPECT_EQ(notice.messages, std::vector<std::string>(words.size() - fit, kNoNode));
    EXPECT_EQ(showList(lists.restricters).size(), fit);
    EXPECT_EQ(data.account().used(), base + fit * kSearchNodeBytes);
    // With the limit raised the words that were refused go on the list.
    for (const char* w : words) {
      if (!isOnList(lists.restricters, &data.word(w))) {
        EXPECT_TRUE(addToList(lists.restricters, data.word(w), data.words()));
      }
    }
    EXPECT_EQ(showList(lists.restricters).size(), words.size());
    wipeLists(lists);
    EXPECT_EQ(data.account().used(), base);
  }
}

// The quick search takes its whole pattern or none of it: a pattern short of
// a word would find verses that the typed phrase does not match.
TEST(SearchMemory, QuickSearchPatternIsWholeOrRefused) {
  DataSet data(kBible);
  ASSERT_TRUE(data.ok());
  RecordingNotice notice;
  ScopedNotice scoped(notice);
  const std::string typed = "gamma alpha beta delta";
  SearchLists reference;
  ASSERT_TRUE(applyPhrase(reference, data.words(), typed));
  const std::size_t nodes = patternWords(reference).size();
  ASSERT_EQ(nodes, 4u);
  const std::size_t base = data.account().used();
  for (std::size_t limit = 0; limit <= nodes * kSearchNodeBytes + 1; ++limit) {
    SCOPED_TRACE("limit " + std::to_string(limit));
    notice.messages.clear();
    SearchLists lists;
    ASSERT_TRUE(addToList(lists.eliminators, data.word("filler"), data.words()));  // replaced by the phrase
    const std::size_t start = data.account().used();
    bool applied = false;
    {
      ScopedMemoryLimit small(data.account(), start + limit);
      applied = applyPhrase(lists, data.words(), typed);
    }
    if (limit + kSearchNodeBytes >= nodes * kSearchNodeBytes) {
      // The old list's node goes first and makes room for one of the new.
      EXPECT_TRUE(applied);
      EXPECT_TRUE(notice.messages.empty());
      EXPECT_EQ(patternWords(lists), patternWords(reference));
    } else {
      EXPECT_FALSE(applied);
      EXPECT_EQ(notice.messages, std::vector<std::string>{kNoNode});
      EXPECT_TRUE(patternWords(lists).empty());
      EXPECT_EQ(data.account().used(), base);
      EXPECT_TRUE(applyPhrase(lists, data.words(), typed));
      EXPECT_EQ(patternWords(lists), patternWords(reference));
    }
    wipeLists(lists);
    EXPECT_EQ(data.account().used(), base);
  }
}

// An occurrence list costs its cursor and its data; a list that cannot be
// loaded, even after the loaded ones were released, is reported once and
// leaves its word unloaded, with nothing charged.
TEST(SearchMemory, OccurrenceListUnderEveryLimit) {
  DataSet data(kBible);
  ASSERT_TRUE(data.ok());
  RecordingNotice notice;
  ScopedNotice scoped(notice);
  WordTable& words = data.words();
  const std::size_t cost = listCost(data, "alpha");
  const std::size_t other = listCost(data, "beta");
  const std::size_t base = data.account().used();
  // Loaded with nothing else loaded, and with beta's list loaded, which the
  // load releases when it needs the room.
  for (bool betaLoaded : {false, true}) {
    for (std::size_t limit = 0; limit <= cost + other + 1; ++limit) {
      SCOPED_TRACE("limit " + std::to_string(limit) + (betaLoaded ? " with beta loaded" : ""));
      notice.messages.clear();
      releaseLists(data);
      if (betaLoaded) {
        ASSERT_TRUE(loadOccurrences(words, data.word("beta")));
      }
      const std::size_t held = data.account().used() - base;
      bool loaded = false;
      {
        ScopedMemoryLimit small(data.account(), base + std::max(limit, held));
        loaded = loadOccurrences(words, data.word("alpha"));
      }
      EXPECT_EQ(loaded, std::max(limit, held) >= cost) << held;
      EXPECT_EQ(data.word("alpha").loaded(), loaded);
      if (loaded) {
        EXPECT_TRUE(notice.messages.empty());
        EXPECT_EQ(data.word("beta").loaded(), betaLoaded && std::max(limit, held) >= cost + other);
        std::vector<VerseRef> verses;
        while (nextOccurrence(words, data.word("alpha"), lastVerse))
          verses.push_back(data.word("alpha").cursor->verse);
        EXPECT_EQ(verses.size(), data.word("alpha").frequency);
      } else {
        EXPECT_EQ(notice.messages, std::vector<std::string>{kShortage});
        EXPECT_FALSE(data.word("beta").loaded());
        EXPECT_EQ(data.account().used(), base);
        // Another command with the limit raised loads it.
        words.endCommand();
        EXPECT_TRUE(loadOccurrences(words, data.word("alpha")));
      }
      releaseLists(data);
      EXPECT_EQ(data.account().used(), base);
    }
  }
}

// The main menu's Search and Next on one word: every hit in order, or the
// shortage, which is never taken for the end of the hits; Next with the limit
// raised goes on where the word stood.
TEST(SearchMemory, WordSearchUnderEveryLimit) {
  DataSet data(kBible);
  ASSERT_TRUE(data.ok());
  WordTable& words = data.words();
  const std::size_t cost = listCost(data, "gamma");
  const std::size_t base = data.account().used();
  WordRecord& gamma = data.word("gamma");
  const std::size_t hits = gamma.frequency;
  struct Display : HitDisplay {
    void present(const VerseRef& ref) override { shown.push_back(ref); }
    std::vector<VerseRef> shown;
  };
  for (std::size_t limit = 0; limit <= cost + 1; ++limit) {
    SCOPED_TRACE("limit " + std::to_string(limit));
    releaseLists(data);
    Range range;
    SearchLists lists;
    History wordHistory, searchHistory;
    OutputSettings output;
    VerseRef current = firstVerse;
    Display display;
    RecordingNotice notice;
    ScopedNotice scoped(notice);
    HitNavigation nav{range.context(data), lists, wordHistory, searchHistory, output, current, display};
    bool ended = false;
    {
      ScopedMemoryLimit small(data.account(), base + limit);
      words.endCommand();
      firstOccurrence(nav, gamma);
      EXPECT_EQ(toldShortage(notice, 0), limit < cost);
      for (std::size_t key = 0; key <= hits && !ended; ++key) {
        words.endCommand();
        const std::size_t told = notice.messages.size();
        nextWordHit(nav, gamma);
        if (notice.messages.size() > told && notice.messages.back() == kNoMore) {
          ended = true;
        } else {
          EXPECT_EQ(toldShortage(notice, told), limit < cost);
        }
      }
    }
    EXPECT_EQ(ended, limit >= cost);
    if (!ended) {
      EXPECT_TRUE(display.shown.empty());
      for (std::size_t key = 0; key < hits; ++key) {
        words.endCommand();
        nextWordHit(nav, gamma);
      }
    }
    EXPECT_EQ(display.shown.size(), hits);
    EXPECT_EQ(display.shown.back(), (VerseRef{66, 22, 21}));
    releaseLists(data);
    EXPECT_EQ(data.account().used(), base);
  }
}

// The combined search as the program runs it, each call a command of its
// own: every limit from nothing to room for all the pattern's lists. The
// verses come in order, each once, and a call that finds nothing without
// reporting a shortage has found them all; once the limit is raised the
// search goes on to its end.
TEST(SearchMemory, CombinedSearchUnderEveryLimit) {
  DataSet data(kBible);
  ASSERT_TRUE(data.ok());
  WordTable& words = data.words();
  // Inside the range the lists are walked from their start to the front
  // mark, and each has verses before it and after the back mark.
  Range range;
  range.front = VerseRef{1, 1, 2};
  range.back = VerseRef{40, 1, 1};
  const SearchContext context = range.context(data);
  for (const Pattern& pattern : kPatterns) {
    SCOPED_TRACE(pattern.name);
    SearchLists lists;
    fill(lists, data, pattern);
    releaseLists(data);
    const std::vector<VerseRef> expected = allMatches(lists, context);
    ASSERT_FALSE(expected.empty());
    releaseLists(data);
    std::size_t all = 0, largest = 0;
    for (const WordRecord* word : patternWords(lists)) {
      const std::size_t cost = listCost(data, std::string(word->view()).c_str());
      all += cost;
      largest = std::max(largest, cost);
    }
    const std::size_t base = data.account().used();
    for (std::size_t limit = 0; limit <= all + 1; ++limit) {
      SCOPED_TRACE("limit " + std::to_string(limit));
      releaseLists(data);
      RecordingNotice notice;
      ScopedNotice scoped(notice);
      std::vector<VerseRef> found;
      bool ended = false;
      std::size_t shortages = 0;
      {
        ScopedMemoryLimit small(data.account(), base + limit);
        VerseRef current = firstVerse;
        startSearch(lists, context);
        shortages += toldShortage(notice, 0);
        for (std::size_t call = 0; call < 4 * (expected.size() + 2) && !ended; ++call) {
          words.endCommand();
          const std::size_t told = notice.messages.size();
          if (findNextMatch(lists, context, current)) {
            found.push_back(current);
            EXPECT_EQ(current, expected[std::min(found.size(), expected.size()) - 1]);
          } else if (toldShortage(notice, told)) {
            ++shortages;
          } else {
            ended = true;
          }
          ASSERT_LE(found.size(), expected.size());
        }
      }
      if (limit >= all) {
        EXPECT_EQ(shortages, 0u);
      }
      if (limit < largest) {
        EXPECT_TRUE(found.empty());
      }
      if (ended) {
        EXPECT_EQ(refTexts(found), refTexts(expected));
      } else {
        words.endCommand();
        const std::vector<VerseRef> rest = remainingMatches(lists, context);
        found.insert(found.end(), rest.begin(), rest.end());
        EXPECT_EQ(refTexts(found), refTexts(expected));
      }
      releaseLists(data);
      EXPECT_EQ(data.account().used(), base);
    }
    wipeLists(lists);
  }
}

// The combined search's count is one command: a pattern whose lists do not
// fit at once is reported and shows no count rather than a wrong one.
TEST(SearchMemory, CountIsRightOrNotShown) {
  DataSet data(kBible);
  ASSERT_TRUE(data.ok());
  const Range range;
  const SearchContext context = range.context(data);
  for (const Pattern& pattern : kPatterns) {
    SCOPED_TRACE(pattern.name);
    SearchLists lists;
    fill(lists, data, pattern);
    VerseRef current = firstVerse;
    releaseLists(data);
    const std::int32_t expected = countMatches(lists, context, current);
    std::size_t all = 0;
    releaseLists(data);
    for (const WordRecord* word : patternWords(lists))
      all += listCost(data, std::string(word->view()).c_str());
    const std::size_t base = data.account().used();
    for (std::size_t limit = 0; limit <= all + 1; ++limit) {
      SCOPED_TRACE("limit " + std::to_string(limit));
      releaseLists(data);
      RecordingNotice notice;
      ScopedNotice scoped(notice);
      std::int32_t counted = 0;
      {
        ScopedMemoryLimit small(data.account(), base + limit);
        counted = countMatches(lists, context, current);
      }
      if (toldShortage(notice, 0)) {
        EXPECT_EQ(lists.matchCount, -1);
        EXPECT_LT(limit, all);
      } else {
        EXPECT_EQ(counted, expected);
        EXPECT_EQ(lists.matchCount, expected);
      }
      releaseLists(data);
      EXPECT_EQ(countMatches(lists, context, current), expected);
      releaseLists(data);
      EXPECT_EQ(data.account().used(), base);
    }
    wipeLists(lists);
  }
}

// The output of the matches (scope Selected) is one command: it writes every
// match, or the matches up to a shortage, which it reports once.
TEST(SearchMemory, OutputOfTheMatchesIsWholeOrReported) {
  DataSet data(kBible);
  ASSERT_TRUE(data.ok());
  const Range range;
  const Pattern& pattern = kPatterns[4];  // all three lists
  SearchLists lists;
  fill(lists, data, pattern);
  releaseLists(data);
  const std::vector<VerseRef> expected = allMatches(lists, range.context(data));
  releaseLists(data);
  std::size_t all = 0;
  for (const WordRecord* word : patternWords(lists)) all += listCost(data, std::string(word->view()).c_str());
  // Records the verse of each write.
  struct Hooks : OutputRunHooks {
    explicit Hooks(const VerseRef& current) : current(current) {}
    bool showTimed(Pacing, const std::function<WriteResult()>& showCurrent) override {
      written.push_back(current);
      return showCurrent() == WriteResult::ok;
    }
    const VerseRef& current;
    std::vector<VerseRef> written;
  };
  const std::size_t base = data.account().used();
  for (std::size_t limit = 0; limit <= all + 1; ++limit) {
    SCOPED_TRACE("limit " + std::to_string(limit));
    releaseLists(data);
    RecordingNotice notice;
    ScopedNotice scoped(notice);
    OutputSettings settings;
    VerseRef current = firstVerse;
    Hooks hooks(current);
    OutputRun run{range.context(data), lists, settings, current, nullptr, hooks};
    RecordingChannel channel;
    {
      ScopedMemoryLimit small(data.account(), base + limit);
      runOutput(run, channel, Pacing::atOnce);
    }
    if (toldShortage(notice, 0)) {
      ASSERT_LT(hooks.written.size(), expected.size());
      EXPECT_TRUE(std::equal(hooks.written.begin(), hooks.written.end(), expected.begin()));
    } else {
      EXPECT_EQ(refTexts(hooks.written), refTexts(expected));
    }
    releaseLists(data);
    EXPECT_EQ(data.account().used(), base);
    hooks.written.clear();
    runOutput(run, channel, Pacing::atOnce);
    EXPECT_EQ(refTexts(hooks.written), refTexts(expected));
  }
  releaseLists(data);
  wipeLists(lists);
}

}  // namespace
}  // namespace tolvar::testing
