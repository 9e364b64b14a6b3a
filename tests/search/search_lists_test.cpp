// Tests of the search lists and the matcher of the combined search.
#include "search/search_lists.h"

#include <gtest/gtest.h>

#include "core/notice.h"
#include "search/occurrences.h"
#include "tests/search/search_fixture.h"

namespace tolvar::testing {
namespace {

// Verses must stay in canonical order, because completeLines only fills gaps forward with "Pad."
// verses. The expected results below depend on where each word stands: alpha in five verses, beta
// in five, gamma in five, delta in Genesis 2:1 and Exodus 1:2. The word filler is missing from
// just two of these lines, Exodus 1:2 and Revelation 22:21, so adding it to a line changes the
// eliminator cases.
const std::vector<std::string> kSmallBible = {
    "Gen 1:1 filler words here",  "Gen 1:2 filler",
    "Gen 1:3 alpha beta filler",  "Gen 1:4 filler gamma",
    "Gen 1:5 beta filler gamma",  "Gen 1:6 filler",
    "Gen 1:7 alpha filler gamma", "Gen 2:1 alpha filler delta",
    "Ex 1:1 beta filler",         "Ex 1:2 alpha gamma delta",
    "Lev 1:1 beta filler",        "Rev 22:21 alpha beta gamma",
};

// Copies the words' texts in list order, so that a failed comparison prints words instead of
// record addresses. The pointers must not be null.
std::vector<std::string> names(const std::vector<const WordRecord*>& words) {
  std::vector<std::string> out;
  for (const WordRecord* word : words) out.emplace_back(word->view());
  return out;
}

// Several generators act as "or". alpha and beta have five verses each, but both stand in Genesis
// 1:3 and Revelation 22:21, so the full range gives eight matches and not ten.
TEST(SearchLists, GeneratorsMergeIntoEachVerseOnce) {
  DataSet data(kSmallBible);
  ASSERT_TRUE(data.ok());
  SearchLists lists;
  ASSERT_TRUE(addToList(lists.generators, data.word("alpha"), data.words()));
  ASSERT_TRUE(addToList(lists.generators, data.word("beta"), data.words()));
  Range range;
  // The back mark itself belongs to the range: Genesis 1:7 is still found.
  range.back = VerseRef{1, 1, 7};
  EXPECT_EQ(refTexts(allMatches(lists, range.context(data))),
            (std::vector<std::string>{"1 1:3", "1 1:5", "1 1:7"}));
  // The same lists are searched again. allMatches calls startSearch first, so the cursors the
  // first run left behind must not matter.
  range.back = lastVerse;
  EXPECT_EQ(
      refTexts(allMatches(lists, range.context(data))),
      (std::vector<std::string>{"1 1:3", "1 1:5", "1 1:7", "1 2:1", "2 1:1", "2 1:2", "3 1:1", "66 22:21"}));
}

// A candidate from the generators stays only if every restricter occurs in its verse and no
// eliminator does. With alpha as generator and gamma and delta as restricters, Genesis 2:1 fails
// because it lacks gamma, which leaves Exodus 1:2.
TEST(SearchLists, RestrictersAndEliminatorsFilterTheCandidates) {
  DataSet data(kSmallBible);
  ASSERT_TRUE(data.ok());
  struct Case {
    const char* name;
    std::vector<const char*> generators, restricters, eliminators;
    std::vector<std::string> expected;
    // Cases that leave this out search to the last verse of the Bible.
    VerseRef back = lastVerse;
  };
  // Example with generator gamma and eliminators filler and delta: Genesis 1:4, 1:5 and 1:7 fall
  // to filler and Exodus 1:2 to delta, so Revelation 22:21 is the one verse left. One eliminator
  // is enough to drop a candidate.
  const std::vector<Case> cases = {
      {"restricter", {"alpha"}, {"gamma"}, {}, {"1 1:7", "2 1:2", "66 22:21"}},
      {"two restricters", {"alpha"}, {"gamma", "delta"}, {}, {"2 1:2"}},
      {"eliminator", {"alpha"}, {}, {"gamma"}, {"1 1:3", "1 2:1"}},
      {"restricter that never occurs with the generator", {"delta"}, {"beta"}, {}, {}},
      {"eliminator in every candidate", {"gamma"}, {}, {"filler", "delta"}, {"66 22:21"}},
      {"eliminator in every verse", {"alpha", "beta"}, {}, {"filler", "gamma"}, {}},
      {"restricter and eliminator", {"beta"}, {"filler"}, {"alpha"}, {"1 1:5", "2 1:1", "3 1:1"}},
      // A restricter or eliminator whose walk meets a verse beyond the back
      // mark stops there: that verse is no candidate's.
      {"restricter up to the back mark", {"alpha"}, {"delta"}, {}, {"1 2:1"}, VerseRef{1, 2, 1}},
      {"restricter only beyond the back mark", {"alpha"}, {"delta"}, {}, {}, VerseRef{1, 1, 7}},
      {"eliminator beyond the back mark", {"alpha"}, {}, {"gamma"}, {"1 1:3", "1 2:1"}, VerseRef{2, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SearchLists lists;
    for (const char* w : c.generators) addToList(lists.generators, data.word(w), data.words());
    for (const char* w : c.restricters) addToList(lists.restricters, data.word(w), data.words());
    for (const char* w : c.eliminators) addToList(lists.eliminators, data.word(w), data.words());
    Range range;
    range.back = c.back;
    EXPECT_EQ(refTexts(allMatches(lists, range.context(data))), c.expected);
  }
}

// alpha's hits at Genesis 1:3 and Exodus 1:2 lie just outside the two marks and must be dropped,
// while Genesis 2:1, the back mark itself, is kept.
TEST(SearchLists, RangeBoundsTheSearch) {
  DataSet data(kSmallBible);
  ASSERT_TRUE(data.ok());
  SearchLists lists;
  addToList(lists.generators, data.word("alpha"), data.words());
  Range range;
  range.front = VerseRef{1, 1, 4};
  range.back = VerseRef{2, 1, 1};
  EXPECT_EQ(refTexts(allMatches(lists, range.context(data))), (std::vector<std::string>{"1 1:7", "1 2:1"}));
  // A back mark before every hit, and a front mark after the back mark.
  range.front = firstVerse;
  range.back = VerseRef{1, 1, 2};
  EXPECT_TRUE(allMatches(lists, range.context(data)).empty());
  // alpha stands in Genesis 2:1, which is the back mark but lies before the front mark, and in
  // Exodus 1:2, which is after the front mark but beyond the back one. A search that tested just
  // one of the marks would return a verse here.
  range.front = VerseRef{2, 1, 1};
  range.back = VerseRef{1, 2, 1};
  EXPECT_TRUE(allMatches(lists, range.context(data)).empty());
}

TEST(SearchLists, ExhaustedGeneratorsStayExhaustedAfterTheBackMark) {
  // beta's list goes on past the back mark: Exodus 1:1, then Numbers 2:1
  // (book + 2, chapter + 1) and Numbers 2:9. Once beta is exhausted,
  // decoding on from the exhausted marker (255, 0, 0) would give (1, 1, 0)
  // and then (1, 1, 8), a verse inside the range that beta never had.
  DataSet data({"Gen 1:1 pad", "Gen 1:2 pad", "Gen 1:3 alpha", "Gen 1:4 pad", "Gen 1:5 beta", "Gen 1:6 pad",
                "Gen 1:7 alpha", "Gen 1:8 pad", "Gen 1:9 pad", "Gen 2:1 pad", "Ex 1:1 beta", "Num 2:1 beta",
                "Num 2:9 beta"});
  ASSERT_TRUE(data.ok());
  SearchLists lists;
  addToList(lists.generators, data.word("alpha"), data.words());
  addToList(lists.generators, data.word("beta"), data.words());
  Range range;
  // The range ends at Genesis 2:1, so beta has one hit inside it, at 1:5, and three behind it.
  range.back = VerseRef{1, 2, 1};
  const SearchContext context = range.context(data);
  startSearch(lists, context);
  VerseRef current = firstVerse;
  std::vector<VerseRef> found;
  // The loop goes on after a call has returned false, unlike remainingMatches. Three calls find a
  // verse and the other seven must find nothing, which shows that an exhausted generator does not
  // come back to life.
  for (int call = 0; call < 10; ++call)
    if (findNextMatch(lists, context, current)) found.push_back(current);
  EXPECT_EQ(refTexts(found), (std::vector<std::string>{"1 1:3", "1 1:5", "1 1:7"}));
  EXPECT_EQ(refText(current), "1 1:7");
}

TEST(SearchLists, FindNextMatchLeavesTheCurrentVerseAloneWhenNothingMatches) {
  DataSet data(kSmallBible);
  ASSERT_TRUE(data.ok());
  SearchLists lists;
  addToList(lists.generators, data.word("here"), data.words());
  Range range;
  const SearchContext context = range.context(data);
  startSearch(lists, context);
  // The current verse is output only: it starts at a verse far behind the single hit of "here" in
  // Genesis 1:1, and that hit is found all the same. The position of the search is kept in the
  // lists.
  VerseRef current{43, 3, 16};
  EXPECT_TRUE(findNextMatch(lists, context, current));
  EXPECT_EQ(refText(current), "1 1:1");
  EXPECT_FALSE(findNextMatch(lists, context, current));
  EXPECT_EQ(refText(current), "1 1:1");
  // With no generators there is nothing to find.
  SearchLists empty;
  startSearch(empty, context);
  EXPECT_FALSE(findNextMatch(empty, context, current));
}

TEST(SearchLists, ListsAreRarestFirstWithNewWordsInFrontOfEqualOnes) {
  // frequencies: one 1, two 2, three 3, uno 1, dos 2
  DataSet data({"Gen 1:1 one two two three three three uno dos dos"});
  ASSERT_TRUE(data.ok());
  RecordingNotice notice;
  ScopedNotice scoped(notice);
  SearchLists lists;
  // Trace of the insertions: three; two, three; one, two, three; then dos goes in front of two,
  // which is equally frequent, and uno in front of one.
  for (const char* w : {"three", "two", "one", "dos", "uno"})
    EXPECT_TRUE(addToList(lists.restricters, data.word(w), data.words()));
  EXPECT_EQ(names(showList(lists.restricters)),
            (std::vector<std::string>{"uno", "one", "dos", "two", "three"}));
  // Already there, also behind another word of the same frequency.
  EXPECT_FALSE(addToList(lists.restricters, data.word("one"), data.words()));
  EXPECT_FALSE(addToList(lists.restricters, data.word("three"), data.words()));
  EXPECT_TRUE(isOnList(lists.restricters, &data.word("two")));
  EXPECT_FALSE(isOnList(lists.generators, &data.word("two")));
  // A word may stand in several lists.
  EXPECT_TRUE(addToList(lists.generators, data.word("two"), data.words()));
  EXPECT_TRUE(removeFromList(lists.restricters, &data.word("dos")));
  EXPECT_FALSE(removeFromList(lists.restricters, &data.word("dos")));
  EXPECT_EQ(names(showList(lists.restricters)), (std::vector<std::string>{"uno", "one", "two", "three"}));
  // Two refused additions and one refused removal give one message each. Successful changes and
  // the isOnList queries report nothing.
  EXPECT_EQ(notice.messages,
            (std::vector<std::string>{"Word already on search list", "Word already on search list",
                                      "Word not on search list"}));
}

TEST(SearchLists, ApplyToListDropsThePhraseAndWipeEmptiesEverything) {
  DataSet data(kSmallBible);
  ASSERT_TRUE(data.ok());
  SearchLists lists;
  // These values are set by hand, without a real phrase, to see which of them a change to the
  // lists resets: the phrase length goes to 0, the radius stays.
  lists.phraseLength = 3;
  lists.radius = 2;
  applyToList(lists, ListChoice::eliminators, ListAction::add, data.word("gamma"), data.words());
  EXPECT_EQ(lists.phraseLength, 0);
  EXPECT_EQ(lists.radius, 2);
  EXPECT_TRUE(isOnList(lists.eliminators, &data.word("gamma")));
  applyToList(lists, ListChoice::eliminators, ListAction::remove, data.word("gamma"), data.words());
  EXPECT_FALSE(lists.eliminators.notEmpty());
  applyToList(lists, ListChoice::generators, ListAction::add, data.word("alpha"), data.words());
  lists.matchCount = 4;
  wipeLists(lists);
  EXPECT_FALSE(lists.generators.notEmpty());
  // -1 stands for "not counted", as 0 is a count that countMatches can return.
  EXPECT_EQ(lists.matchCount, -1);
  EXPECT_EQ(lists.radius, 2);
}

TEST(SearchLists, NodeThatCannotBeChargedIsOutOfMemory) {
  DataSet data(kSmallBible);
  ASSERT_TRUE(data.ok());
  RecordingNotice notice;
  ScopedNotice scoped(notice);
  SearchLists lists;
  // The limit leaves room for exactly one more node. alpha takes it, so beta is refused and the
  // list stays as it was.
  ScopedMemoryLimit limit(data.account(), data.account().used() + kSearchNodeBytes);
  EXPECT_TRUE(addToList(lists.generators, data.word("alpha"), data.words()));
  EXPECT_FALSE(addToList(lists.generators, data.word("beta"), data.words()));
  EXPECT_EQ(notice.messages, std::vector<std::string>{"Out of memory"});
  EXPECT_EQ(names(showList(lists.generators)), std::vector<std::string>{"alpha"});
  // The node gives its charge back when it goes.
  wipeLists(lists);
  EXPECT_TRUE(addToList(lists.generators, data.word("beta"), data.words()));
}

TEST(SearchLists, CountingRunsThroughTheWholeRange) {
  DataSet data(kSmallBible);
  ASSERT_TRUE(data.ok());
  RecordingNotice notice;
  ScopedNotice scoped(notice);
  SearchLists lists;
  Range range;
  VerseRef current = firstVerse;
  // With no generators the count is 0 and the user is told why.
  EXPECT_EQ(countMatches(lists, range.context(data), current), 0);
  EXPECT_EQ(notice.messages, std::vector<std::string>{"No active search list"});
  addToList(lists.generators, data.word("gamma"), data.words());
  // gamma's verses are Genesis 1:4, 1:5 and 1:7, Exodus 1:2 and Revelation 22:21. Counting also
  // moves the current verse to the last of them.
  EXPECT_EQ(countMatches(lists, range.context(data), current), 5);
  EXPECT_EQ(lists.matchCount, 5);
  EXPECT_EQ(refText(current), "66 22:21");
  // Afterwards every cursor is at its end.
  EXPECT_FALSE(findNextMatch(lists, range.context(data), current));
}

// Every verse of a pattern must come exactly once, in order, whenever the
// loaded lists are released between two matches.
TEST(SearchLists, PurgeBetweenMatchesNeitherRepeatsNorSkips) {
  std::vector<std::string> lines;
  for (int chapter = 1; chapter <= 6; ++chapter)
    for (int verse = 1; verse <= 9; ++verse) {
      std::string text = "filler";
      if ((chapter + verse) % 2 == 0) text += " alpha";
      if (verse % 3 == 0) text += " beta";
      if (verse % 4 != 1) text += " gamma";
      // Genesis 4:6 also has alpha, beta and gamma, so delta as eliminator is the only thing that
      // keeps it out of the matches.
      if (chapter == 4 && verse == 6) text += " delta";
      lines.push_back("Gen " + std::to_string(chapter) + ":" + std::to_string(verse) + " " + text);
    }
  DataSet data(lines);
  ASSERT_TRUE(data.ok());
  Range range;
  range.front = VerseRef{1, 2, 5};
  range.back = VerseRef{1, 6, 7};
  // Each round needs fresh lists with the same pattern, since a search moves the cursors in its
  // lists.
  auto pattern = [&](SearchLists& lists) {
    addToList(lists.generators, data.word("alpha"), data.words());
    addToList(lists.generators, data.word("beta"), data.words());
    addToList(lists.restricters, data.word("gamma"), data.words());
    addToList(lists.eliminators, data.word("delta"), data.words());
  };
  SearchLists reference;
  pattern(reference);
  const std::vector<VerseRef> expected = allMatches(reference, range.context(data));
  // Guards the test itself: with few matches the loop below would try few places for a purge.
  ASSERT_GT(expected.size(), 10u);
  // Both ends count: 0 purges after startSearch but before the first match, and expected.size()
  // purges after the last match, before the search has noticed that it is at its end.
  for (std::size_t purgeAfter = 0; purgeAfter <= expected.size(); ++purgeAfter) {
    SCOPED_TRACE("purge after match " + std::to_string(purgeAfter));
    SearchLists lists;
    pattern(lists);
    const SearchContext context = range.context(data);
    startSearch(lists, context);
    std::vector<VerseRef> found = remainingMatches(lists, context, purgeAfter);
    data.words().endCommand();
    data.words().purge();
    // Shows that the purge really released the list; otherwise the round would pass without
    // testing a reload.
    EXPECT_FALSE(data.word("alpha").loaded());
    // startSearch is not called again, and remainingMatches begins with a new current verse, so
    // the search can resume only from what the lists remember.
    std::vector<VerseRef> rest = remainingMatches(lists, context);
    found.insert(found.end(), rest.begin(), rest.end());
    EXPECT_EQ(refTexts(found), refTexts(expected));
  }
}

// A purge caused by the search itself: a list that does not fit releases the
// others while the search is being prepared, so generators come back at the
// start of their lists (before the front mark, or before their first entry).
TEST(SearchLists, PurgeWhileLoadingThePatternKeepsTheRange) {
  std::vector<std::string> lines;
  for (int verse = 1; verse <= 40; ++verse) {
    std::string text = "filler";
    if (verse % 2 == 0) text += " alpha";
    if (verse % 5 == 0) text += " omega";
    lines.push_back("Gen 1:" + std::to_string(verse) + " " + text);
  }
  DataSet data(lines);
  ASSERT_TRUE(data.ok());
  RecordingNotice notice;
  ScopedNotice scoped(notice);
  WordTable& words = data.words();
  // Measures the bytes that loading a word's occurrences charges to the account, then releases
  // them so that the next measurement starts without that list.
  auto cost = [&](const char* w) {
    const std::size_t before = data.account().used();
    EXPECT_TRUE(loadOccurrences(words, data.word(w)));
    const std::size_t after = data.account().used();
    words.endCommand();
    words.purge();
    words.endCommand();
    return after - before;
  };
  const std::size_t alpha = cost("alpha"), omega = cost("omega");

  SearchLists lists;
  addToList(lists.generators, data.word("alpha"), words);
  addToList(lists.eliminators, data.word("omega"), words);
  Range range;
  range.front = VerseRef{1, 1, 11};
  range.back = VerseRef{1, 1, 30};
  // The even verses from 11 to 30, without 20 and 30, which also have omega.
  const std::vector<std::string> expected = {"1 1:12", "1 1:14", "1 1:16", "1 1:18",
                                             "1 1:22", "1 1:24", "1 1:26", "1 1:28"};
  // First a run without a memory limit, to show that the expected verses do not depend on the
  // purge. The lists it loaded are then released, so that the limited run has to load them again.
  ASSERT_EQ(refTexts(allMatches(lists, range.context(data))), expected);
  words.endCommand();
  words.purge();
  words.endCommand();

  // filler and alpha fit, omega then does not: loading it releases both.
  ASSERT_TRUE(loadOccurrences(words, data.word("filler")));
  // The limit is one byte short of holding filler, alpha and omega together. It is taken after
  // filler was loaded and the nodes were added, so those are already part of used().
  ScopedMemoryLimit limit(data.account(), data.account().used() + alpha + omega - 1);
  const SearchContext context = range.context(data);
  startSearch(lists, context);
  // filler is not part of the pattern, so its release proves that preparing the search caused a
  // purge.
  EXPECT_FALSE(data.word("filler").loaded());
  EXPECT_TRUE(data.word("omega").loaded());
  std::vector<VerseRef> found = remainingMatches(lists, context);
  EXPECT_EQ(refTexts(found), expected);
  // A purge that makes enough room is not a failure, so no "Out of memory" may appear.
  EXPECT_TRUE(notice.messages.empty());
}

}  // namespace
}  // namespace tolvar::testing
