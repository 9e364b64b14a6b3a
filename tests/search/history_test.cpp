// Tests of hit navigation: the word and search histories with Search, Next
// and Previous.
#include "search/history.h"

#include <gtest/gtest.h>

#include "core/notice.h"
#include "search/phrase.h"
#include "tests/search/search_fixture.h"

namespace tolvar::testing {
namespace {

// Records what navigation shows and tells.
class RecordingDisplay : public HitDisplay {
 public:
  void present(const VerseRef& ref) override { shown.push_back(refText(ref)); }
  void clearVerseWindow() override { ++clears; }
  void pushStatus(std::string_view text) override { status.emplace_back(text); }
  // Pops go into the same list as the pushed texts, so the test can see pairs and their order.
  void popStatus() override { status.emplace_back("pop"); }
  std::vector<std::string> shown;
  std::vector<std::string> status;
  int clears = 0;
};

// A data set where "seed" occurs in verses 1..30 of Genesis 1 and "other"
// in a few of them.
std::vector<std::string> seedVerses() {
  // Verse v is the v-th hit of "seed", so a reference also tells the hit's number. "other" stands
  // in the multiples of seven: 7, 14, 21 and 28.
  std::vector<std::string> lines;
  for (int v = 1; v <= 30; ++v)
    lines.push_back("Gen 1:" + std::to_string(v) + " seed" + (v % 7 == 0 ? " other" : ""));
  lines.push_back("Ex 1:1 nothing");
  return lines;
}

// Everything a navigation works on, with its own settings and histories. The member order matters:
// nav is built from the members above it, and members are initialized in the order of declaration,
// so nav has to stay last. Likewise, notice has to come before scoped, which uses it.
struct Navigator {
  explicit Navigator(DataSet& data)
      : nav{range.context(data), lists, wordHistory, searchHistory, output, current, display} {}
  Range range;
  SearchLists lists;
  History wordHistory, searchHistory;
  OutputSettings output;
  VerseRef current = firstVerse;
  RecordingDisplay display;
  RecordingNotice notice;
  ScopedNotice scoped{notice};
  HitNavigation nav;
};

TEST(History, NextAndPreviousWalkTheWordHistory) {
  DataSet data(seedVerses());
  ASSERT_TRUE(data.ok());
  Navigator n(data);
  WordRecord& seed = data.word("seed");
  n.range.front = VerseRef{1, 1, 5};
  firstOccurrence(n.nav, seed);  // A = 1:5
  nextWordHit(n.nav, seed);      // B
  nextWordHit(n.nav, seed);      // C
  EXPECT_EQ(n.display.clears, 1);
  // The first Previous shows 1:7 again, as the history's cursor stands after the newest hit. The
  // next two show 1:6 and 1:5, and the fourth finds nothing older and only gives the message.
  for (int i = 0; i < 4; ++i) previousWordHit(n.nav);
  EXPECT_EQ(n.display.shown,
            (std::vector<std::string>{"1 1:5", "1 1:6", "1 1:7", "1 1:7", "1 1:6", "1 1:5"}));
  EXPECT_EQ(n.notice.messages, std::vector<std::string>{"Exhaused History"});
  EXPECT_EQ(refText(n.current), "1 1:5");
  n.display.shown.clear();
  // 1:6 and 1:7 come from the history. Past its end, the third Next searches the text and finds
  // 1:8, so the history grows from three entries to four.
  for (int i = 0; i < 3; ++i) nextWordHit(n.nav, seed);
  EXPECT_EQ(n.display.shown, (std::vector<std::string>{"1 1:6", "1 1:7", "1 1:8"}));
  EXPECT_EQ(n.wordHistory.size(), 4);
}

TEST(History, KeepsTheLastTwentyFiveHits) {
  DataSet data(seedVerses());
  ASSERT_TRUE(data.ok());
  Navigator n(data);
  WordRecord& seed = data.word("seed");
  firstOccurrence(n.nav, seed);
  // With the first occurrence this makes 26 hits, one more than the history holds, so 1:1 drops
  // out.
  for (int i = 1; i < 26; ++i) nextWordHit(n.nav, seed);
  EXPECT_EQ(refText(n.current), "1 1:26");
  EXPECT_EQ(n.wordHistory.size(), kHistoryCapacity);
  // The first step shows 1:26 again, so 25 steps end at 26 - 24 = 2, the oldest entry still kept.
  for (int i = 0; i < 25; ++i) previousWordHit(n.nav);
  EXPECT_EQ(refText(n.current), "1 1:2");  // the second hit, not the first
  EXPECT_TRUE(n.notice.messages.empty());
  previousWordHit(n.nav);
  EXPECT_EQ(n.notice.messages, std::vector<std::string>{"Exhaused History"});
  // Counting the entries leaves the cursor where Previous put it.
  EXPECT_EQ(n.wordHistory.size(), kHistoryCapacity);
  // 1:3 shows that Next went on from the cursor. Had counting left it after the end, Next would
  // have searched for a new hit beyond 1:26.
  nextWordHit(n.nav, seed);
  EXPECT_EQ(refText(n.current), "1 1:3");
}

TEST(History, NoMoreOccurrencesAtTheBackMark) {
  DataSet data(seedVerses());
  ASSERT_TRUE(data.ok());
  Navigator n(data);
  WordRecord& other = data.word("other");
  n.range.back = VerseRef{1, 1, 20};
  firstOccurrence(n.nav, other);
  nextWordHit(n.nav, other);
  nextWordHit(n.nav, other);  // 1:21 lies after the back mark
  EXPECT_EQ(n.display.shown, (std::vector<std::string>{"1 1:7", "1 1:14"}));
  EXPECT_EQ(n.notice.messages, std::vector<std::string>{"No more occurences"});
  // A search that finds nothing leaves the current verse at the last hit.
  EXPECT_EQ(refText(n.current), "1 1:14");
}

TEST(History, NextAfterAPurgeContinuesWhereTheWordStood) {
  DataSet data(seedVerses());
  ASSERT_TRUE(data.ok());
  Navigator n(data);
  WordRecord& seed = data.word("seed");
  n.range.front = VerseRef{1, 1, 3};
  firstOccurrence(n.nav, seed);
  nextWordHit(n.nav, seed);
  data.words().purge();
  data.words().endCommand();
  // Must go on to 1:5, the hit after 1:4, and not begin again at the front mark 1:3.
  nextWordHit(n.nav, seed);
  EXPECT_EQ(n.display.shown, (std::vector<std::string>{"1 1:3", "1 1:4", "1 1:5"}));
}

TEST(History, CombinedSearchNextAndPrevious) {
  DataSet data(seedVerses());
  ASSERT_TRUE(data.ok());
  Navigator n(data);
  // Without a search list there is only the message: no verse is shown and no "Please Wait" is
  // pushed.
  nextHit(n.nav);
  EXPECT_EQ(n.notice.messages, std::vector<std::string>{"No active search list"});
  addToList(n.lists.generators, data.word("other"), data.words());
  // Set to the other mode first, so that the check after the start shows a real switch.
  n.output.highlightMode = HighlightMode::currentWord;
  startCombinedSearch(n.nav);
  EXPECT_EQ(n.output.highlightMode, HighlightMode::searchWords);
  for (int i = 0; i < 4; ++i) nextHit(n.nav);  // 14, 21, 28, then none
  // As in the word history, Previous after a failed Next first shows the newest hit, 1:28, again
  // and then 1:21.
  previousHit(n.nav);
  previousHit(n.nav);
  EXPECT_EQ(n.display.shown,
            (std::vector<std::string>{"1 1:7", "1 1:14", "1 1:21", "1 1:28", "1 1:28", "1 1:21"}));
  EXPECT_EQ(n.notice.messages, (std::vector<std::string>{"No active search list", "No more occurences"}));
  // The start and the four Next calls after it each search, which gives five pairs. The failed
  // last search also pops its line, and Previous adds none, as it only walks the history.
  EXPECT_EQ(n.display.status.size(), 10u);  // "Please Wait" and its pop, five times
  EXPECT_EQ(n.display.status[0], "Please Wait");
  // These three go to 1:14, to 1:7, and then past the oldest entry, which gives the message.
  previousHit(n.nav);
  previousHit(n.nav);
  previousHit(n.nav);
  EXPECT_EQ(n.notice.messages.back(), "Exhausted history");
  // Word navigation switches the highlighting back.
  previousWordHit(n.nav);
  EXPECT_EQ(n.output.highlightMode, HighlightMode::currentWord);
  // Highlighting that is off stays off.
  n.output.highlightMode = HighlightMode::off;
  nextHit(n.nav);
  EXPECT_EQ(n.output.highlightMode, HighlightMode::off);
  // S again continues the history rather than clearing it.
  startCombinedSearch(n.nav);
  // The four hits 7, 14, 21 and 28 are kept and the new start adds a fifth entry; a cleared
  // history would hold just one.
  EXPECT_EQ(n.searchHistory.size(), 5);
}

}  // namespace
}  // namespace tolvar::testing
