// Tests of the quick search: parsing the typed phrase, building the pattern,
// and the exact-phrase and proximity tests.
#include "search/phrase.h"

#include <gtest/gtest.h>

#include <random>

#include "core/notice.h"
#include "core/os_file.h"
#include "core/scripture_text.h"
#include "core/word_table.h"
#include "tests/search/search_fixture.h"

namespace tolvar::testing {
namespace {

// Numbering starts at 0 and there is no trailing space: wordsOf(3) gives "w0 w1 w2". The parse
// cases depend on this, because one space after the twentieth word already changes the result to
// tooLong.
std::string wordsOf(int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += (i ? " w" : "w") + std::to_string(i);
  return out;
}

// The radius is the single character after "@" minus '0', with no check that it is a digit. That
// character is consumed even when it is a space or a letter, so "@a b" leaves just "b" as a word.
// Status, plain and radius are compared for failing inputs too: "@4" has no words but still
// reports radius 4.
TEST(ParsePhrase, PrefixesAndWords) {
  struct Case {
    std::string typed;
    PhraseStatus status;
    bool plain;
    int radius;
    std::vector<std::string> words;
  };
  // In the "\xff x" case the space also ends the hex escape; a hex digit placed directly after it
  // would be read as part of the escape. The radius there is 255 - 48 = 207, which as a signed
  // byte is 207 - 256 = -49.
  const std::vector<Case> cases = {
      {"the LORD thy God", PhraseStatus::ok, true, 0, {"the", "LORD", "thy", "God"}},
      {"#in the beginning", PhraseStatus::ok, false, 0, {"in", "the", "beginning"}},
      {"@3 faith hope", PhraseStatus::ok, false, 3, {"faith", "hope"}},
      {" ! #holy  lord ", PhraseStatus::ok, false, 0, {"holy", "lord"}},
      {"@0 a", PhraseStatus::ok, false, 0, {"a"}},
      {"@a b", PhraseStatus::ok, false, 49, {"b"}},      // 'a' - '0'
      {"@ b", PhraseStatus::ok, false, -16, {"b"}},      // ' ' - '0'
      {"@\xff x", PhraseStatus::ok, false, -49, {"x"}},  // 255 - 48 as a signed byte
      {"@3#x", PhraseStatus::ok, false, 3, {"x"}},
      {"x#y @2", PhraseStatus::ok, true, 0, {"x#y", "@2"}},  // prefixes only at the start
      {"", PhraseStatus::noWords, true, 0, {}},
      {"   ", PhraseStatus::noWords, true, 0, {}},
      {"#", PhraseStatus::noWords, false, 0, {}},
      {"@4", PhraseStatus::noWords, false, 4, {}},
      {"@", PhraseStatus::noWords, true, 0, {}},  // nothing after "@": no radius
      {"#@", PhraseStatus::noWords, false, 0, {}},
      {wordsOf(20), PhraseStatus::ok, true, 0, {}},
      {wordsOf(20) + " ", PhraseStatus::tooLong, true, 0, {}},
      {wordsOf(21), PhraseStatus::tooLong, true, 0, {}},
      {"@2 " + wordsOf(21), PhraseStatus::tooLong, false, 2, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("typed: \"" + c.typed + "\"");
    const ParsedPhrase parsed = parsePhrase(c.typed);
    EXPECT_EQ(parsed.status, c.status);
    EXPECT_EQ(parsed.plain, c.plain);
    EXPECT_EQ(parsed.radius, c.radius);
    // An ok case with an empty word list skips this comparison. The 20-word case uses that, and
    // its word count is checked after the loop instead.
    if (c.status == PhraseStatus::ok && !c.words.empty()) {
      EXPECT_EQ(parsed.words, c.words);
    }
  }
  EXPECT_EQ(parsePhrase(wordsOf(20)).words.size(), 20u);
}

// The expected generators depend on how often each word occurs here, and the expected lists on
// word positions. Adding or rewording a verse can therefore break tests that never mention it.
const std::vector<std::string> kPhraseBible = {
    "Gen 1:1 In the beginning God created the heaven and the earth.",
    "Gen 1:2 And the earth was in the beginning without form.",
    "Gen 1:3 The beginning, in the end.",
    "Gen 1:4 Holy, holy, holy, is the LORD.",
    "Gen 1:5 Holy holy lord of hosts.",
    "Gen 1:6 The lord is holy.",
    "Gen 1:7 And the the earth.",
    "Gen 1:8 Now faith, hope, charity.",
    "Gen 1:9 Faith and hope and charity.",
    "Gen 1:10 Faith, love and now hope.",
    "Gen 1:11 Hope is not faith.",
};

// Each call starts from fresh lists, so nothing carries over from an earlier pattern. EXPECT_TRUE
// is used because ASSERT_TRUE returns without a value and cannot be used in a function that
// returns one.
std::vector<std::string> search(DataSet& data, const std::string& typed) {
  SearchLists lists;
  EXPECT_TRUE(applyPhrase(lists, data.words(), typed));
  Range range;
  return refTexts(allMatches(lists, range.context(data)));
}

TEST(ApplyPhrase, RarestWordGeneratesAndTheOthersRestrict) {
  DataSet data(kPhraseBible);
  ASSERT_TRUE(data.ok());
  SearchLists lists;
  // "earth" is in three verses, "and" in five and "the" in six, so "earth" becomes the generator.
  // The capitals in "AND" make no difference, and the repeated "the" is listed once.
  ASSERT_TRUE(applyPhrase(lists, data.words(), "the earth AND the"));
  ASSERT_EQ(showList(lists.generators).size(), 1u);
  EXPECT_EQ(showList(lists.generators)[0], &data.word("earth"));
  EXPECT_EQ(showList(lists.restricters).size(), 2u);  // and, the (once)
  EXPECT_TRUE(isOnList(lists.restricters, &data.word("the")));
  EXPECT_TRUE(isOnList(lists.restricters, &data.word("and")));
  // Length 0 means no phrase order is required, which is why 1:7, "And the the earth", also
  // matches.
  EXPECT_EQ(lists.phraseLength, 0);
  EXPECT_EQ(search(data, "the earth AND the"), (std::vector<std::string>{"1 1:1", "1 1:2", "1 1:7"}));
  // Equal frequencies: the later word wins.
  ASSERT_TRUE(applyPhrase(lists, data.words(), "created heaven"));
  EXPECT_EQ(showList(lists.generators)[0], &data.word("heaven"));
  // "in" and "beginning" are each in three verses, so the tie again goes to the later word. The
  // phrase length counts all three typed words, including the generator.
  ASSERT_TRUE(applyPhrase(lists, data.words(), "#in the beginning"));
  EXPECT_EQ(lists.phraseLength, 3);
  EXPECT_EQ(showList(lists.generators)[0], &data.word("beginning"));
  EXPECT_EQ(showList(lists.restricters).size(), 2u);
}

// One SearchLists is reused through the whole test, so each step starts from what the previous one
// left. The order of the calls matters.
TEST(ApplyPhrase, EmptyAndTooLongInputsKeepThePattern) {
  DataSet data(kPhraseBible);
  ASSERT_TRUE(data.ok());
  RecordingNotice notice;
  // Declared after the recorder so that it is destroyed before the object it refers to.
  ScopedNotice scoped(notice);
  SearchLists lists;
  ASSERT_TRUE(applyPhrase(lists, data.words(), "#holy lord"));
  ASSERT_EQ(lists.phraseLength, 2);
  EXPECT_TRUE(applyPhrase(lists, data.words(), ""));
  EXPECT_EQ(notice.messages, std::vector<std::string>{"No phrase given"});
  EXPECT_TRUE(lists.generators.notEmpty());
  EXPECT_EQ(lists.phraseLength, 0);                     // reset before the input is read
  EXPECT_TRUE(applyPhrase(lists, data.words(), "@3"));  // sets the radius of the pattern
  EXPECT_EQ(lists.radius, 3);
  EXPECT_TRUE(applyPhrase(lists, data.words(), "#"));  // clears it, no message
  EXPECT_EQ(lists.radius, 0);
  // Still the one message from the empty input: neither "@3" nor "#" added another, although both
  // lack words.
  EXPECT_EQ(notice.messages.size(), 1u);
  EXPECT_TRUE(lists.generators.notEmpty());
  std::string twenty;
  for (int i = 0; i < 20; ++i) twenty += "holy ";
  EXPECT_FALSE(applyPhrase(lists, data.words(), twenty));  // 20 words and a space
  EXPECT_EQ(notice.messages.back(), "Phrase too long");
  // Cutting off the last character removes the trailing space and leaves exactly 20 words, the
  // longest phrase accepted. Repeated words count separately towards that length.
  EXPECT_TRUE(applyPhrase(lists, data.words(), "#" + twenty.substr(0, twenty.size() - 1)));
  EXPECT_EQ(lists.phraseLength, 20);
  EXPECT_TRUE(search(data, "#" + twenty.substr(0, twenty.size() - 1)).empty());
}

TEST(ApplyPhrase, ReportsWordsTheVocabularyLacks) {
  DataSet data(kPhraseBible);
  ASSERT_TRUE(data.ok());
  SearchLists lists;
  std::vector<WordSubstitution> substitutions;
  // "EARTH" is found despite its case and is not reported. "earthx" has no record, so another word
  // is used in its place; which one is left open here.
  ASSERT_TRUE(applyPhrase(lists, data.words(), "EARTH earthx", &substitutions));
  ASSERT_EQ(substitutions.size(), 1u);
  EXPECT_EQ(substitutions[0].typed, "earthx");
  EXPECT_NE(substitutions[0].used, nullptr);
}

TEST(PhraseTest, ExactPhrases) {
  DataSet data(kPhraseBible);
  ASSERT_TRUE(data.ok());
  EXPECT_EQ(search(data, "#in the beginning"), (std::vector<std::string>{"1 1:1", "1 1:2"}));
  // In 1:5, "Holy holy lord", the match starts at the second "holy", so the test must recover
  // after the first one fails to lead to "lord". 1:4 and 1:6 hold both words but not side by side
  // in this order.
  EXPECT_EQ(search(data, "#holy lord"), (std::vector<std::string>{"1 1:5"}));
  EXPECT_EQ(search(data, "#holy holy lord"), (std::vector<std::string>{"1 1:5"}));
  EXPECT_EQ(search(data, "#holy holy holy is"), (std::vector<std::string>{"1 1:4"}));
  EXPECT_EQ(search(data, "#the the"), (std::vector<std::string>{"1 1:7"}));
  EXPECT_EQ(search(data, "#lord holy"), (std::vector<std::string>{}));
  EXPECT_EQ(search(data, "#the beginning in the"), (std::vector<std::string>{"1 1:3"}));  // across the comma
  // Candidates that fail the phrase test do not become the current verse.
  SearchLists lists;
  ASSERT_TRUE(applyPhrase(lists, data.words(), "#lord holy"));
  Range range;
  startSearch(lists, range.context(data));
  // A recognisable starting value. 1:4, 1:5 and 1:6 contain both words and are rejected by the
  // phrase test, so a leaked candidate would show up as a changed reference.
  VerseRef current{1, 1, 9};
  EXPECT_FALSE(findNextMatch(lists, range.context(data), current));
  EXPECT_EQ(refText(current), "1 1:9");
}

TEST(PhraseTest, MatchesANaiveSearchOnRandomTexts) {
  // Random verses over three words and random phrases of up to 20 words
  // with many repetitions: the partial-match table must never lose a match.
  std::mt19937 random(7);
  const char* vocabulary[] = {"aa", "bb", "cc"};
  std::vector<std::vector<int>> verses;
  std::vector<std::string> lines;
  for (int v = 1; v <= 120; ++v) {
    std::vector<int> verse;
    std::string text;
    const int length = 1 + static_cast<int>(random() % 40);
    for (int i = 0; i < length; ++i) {
      const int w = (random() % 4 == 0) ? 2 : static_cast<int>(random() % 2);
      verse.push_back(w);
      text += std::string(" ") + vocabulary[w];
    }
    verses.push_back(verse);
    // Sixty verses go to a chapter: v = 60 becomes Gen 1:60 and v = 61 becomes Gen 2:1.
    lines.push_back("Gen " + std::to_string(1 + (v - 1) / 60) + ":" + std::to_string(1 + (v - 1) % 60) +
                    text);
  }
  DataSet data(lines);
  ASSERT_TRUE(data.ok());
  for (int trial = 0; trial < 150; ++trial) {
    std::vector<int> phrase;
    std::string typed = "#";
    // The first 100 trials use 2 to 7 words, which often match. The last 50 use 2 to 20, reaching
    // the phrase limit without exceeding it.
    const int length = 2 + static_cast<int>(random() % (trial < 100 ? 6 : 19));
    for (int i = 0; i < length; ++i) {
      const int w = (random() % 6 == 0) ? 2 : static_cast<int>(random() % 2);
      phrase.push_back(w);
      typed += std::string(" ") + vocabulary[w];
    }
    std::vector<std::string> expected;
    for (std::size_t v = 0; v < verses.size(); ++v) {
      const auto& verse = verses[v];
      // The reference answer compares word numbers directly and adds a verse once, however many
      // times the phrase occurs in it. The index v counts from 0 here, so the reference is built
      // without the v - 1 used above.
      if (std::search(verse.begin(), verse.end(), phrase.begin(), phrase.end()) != verse.end())
        expected.push_back("1 " + std::to_string(1 + v / 60) + ":" + std::to_string(1 + v % 60));
    }
    SCOPED_TRACE(typed);
    EXPECT_EQ(search(data, typed), expected);
  }
}

TEST(ProximityTest, WordsWithinTheRadius) {
  DataSet data(kPhraseBible);
  ASSERT_TRUE(data.ok());
  // faith and hope: adjacent in 1:8 and 1:11 ("hope is not faith": 3 apart),
  // one word between in 1:9, three between in 1:10.
  EXPECT_EQ(search(data, "@1 faith hope"), (std::vector<std::string>{}));
  // Words match when their positions differ by less than the radius. In 1:8 "faith" and "hope" are
  // 1 apart, so radius 1 fails and radius 2 succeeds; 1:9 is 2 apart, 1:11 is 3 and 1:10 is 4.
  // Order does not matter, as 1:11 has "hope" first.
  EXPECT_EQ(search(data, "@2 faith hope"), (std::vector<std::string>{"1 1:8"}));
  EXPECT_EQ(search(data, "@3 faith hope"), (std::vector<std::string>{"1 1:8", "1 1:9"}));
  EXPECT_EQ(search(data, "@4 faith hope"), (std::vector<std::string>{"1 1:8", "1 1:9", "1 1:11"}));
  EXPECT_EQ(search(data, "@5 faith hope"), (std::vector<std::string>{"1 1:8", "1 1:9", "1 1:10", "1 1:11"}));
  EXPECT_EQ(search(data, "@1 charity"), (std::vector<std::string>{"1 1:8", "1 1:9"}));
  // 1:9 drops out because "faith" and "charity" are 4 apart there, although "hope" is within 2 of
  // both.
  EXPECT_EQ(search(data, "@3 faith hope charity"), (std::vector<std::string>{"1 1:8"}));
  EXPECT_EQ(search(data, "@ faith hope"), (std::vector<std::string>{}));  // negative radius
}

TEST(ProximityTest, MoreRestrictersThanThePhraseTableHolds) {
  // The braces build a two-letter string, "ra" to "ry". Parentheses would select the constructor
  // that takes a count and a character.
  auto name = [](int i) { return std::string{'r', static_cast<char>('a' + i)}; };
  std::string text;
  for (int i = 0; i < 25; ++i) text += ' ' + name(i);
  DataSet data({"Gen 1:1 g" + text, "Gen 1:2 g ra rb"});
  ASSERT_TRUE(data.ok());
  SearchLists lists;
  // The lists are filled by hand because a typed phrase of 26 words would be refused as too long.
  addToList(lists.generators, data.word("g"), data.words());
  for (int i = 0; i < 25; ++i) addToList(lists.restricters, data.word(name(i)), data.words());
  // The farthest word, "ry", is 25 places from "g", so radius 30 covers the verse. 1:2 fails
  // because it lacks "rc" and the words after it.
  lists.radius = 30;
  Range range;
  EXPECT_EQ(refTexts(allMatches(lists, range.context(data))), (std::vector<std::string>{"1 1:1"}));
  EXPECT_EQ(lists.phraseLength, kMaxPhraseWords);
}

// The phrase and proximity tests tell a verse's words apart by their
// numbers, so that in a table filled lazily (the command-line search) they
// make no record for the verse's other words: testing a verse of 300 other
// words charges the account nothing.
TEST(PhraseTest, ALazyTableMakesNoRecordForTheVersesOtherWords) {
  // The loops add 26 * 12 = 312 filler words, "xaa" to "xzl", which puts "omega" 313 places after
  // "alpha". Both patterns with "omega" therefore fail in this verse, while "xaa" stands right
  // next to "alpha".
  std::string verse = "Gen 1:1 alpha";
  for (char a = 'a'; a <= 'z'; ++a)
    for (char b = 'a'; b <= 'l'; ++b) verse += std::string(" x") + a + b;
  verse += " omega";
  TempFolder folder;
  ASSERT_TRUE(buildDataSet({verse, "Gen 1:2 alpha omega"}));
  const struct Case {
    const char* pattern;
    bool matches;  // Gen 1:1
  } cases[] = {{"#alpha omega", false}, {"@3 alpha omega", false}, {"@9 alpha xaa", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    // A new account and table for each case keep records made for one pattern from hiding charges
    // in the next. The account comes first so that it outlives the table using it.
    MemoryAccount account;
    WordTable words(account);
    const FileHandle handle = fileSystem().open(kConcordanceName, kOpenRead);
    ASSERT_NE(handle, kNoFile);
    OpenFile file(handle);
    words.openLazily(loadWholeFile(handle, kMaxConcordanceBytes), nullptr);
    ScriptureText text(words);
    SearchLists lists;
    ASSERT_TRUE(applyPhrase(lists, words, c.pattern));
    // The tests are called directly below, without startSearch, so the pattern has to be prepared
    // here.
    preparePattern(lists);
    // Taken after the typed words have been looked up and the pattern prepared, so those costs are
    // not blamed on the verse test.
    const std::size_t charged = account.used();
    const bool isPhrase = c.pattern[0] == '#';
    const VerseRef first{1, 1, 1};
    EXPECT_EQ(isPhrase ? phraseTest(lists, text, first) : proximityTest(lists, text, first), c.matches);
    EXPECT_EQ(account.used(), charged);
  }
}

TEST(FindWord, ExactOrNeighbour) {
  DataSet data(kPhraseBible);
  ASSERT_TRUE(data.ok());
  EXPECT_EQ(findWord(data.words(), "HOPE"), &data.word("hope"));
  WordRecord* near = findWord(data.words(), "hopf");
  ASSERT_NE(near, nullptr);
  const std::uint32_t index = data.words().indexOf(near);
  const std::uint32_t hope = data.words().indexOf(&data.word("hope"));
  // The indexes are unsigned, so the smaller is subtracted from the larger to avoid wrapping
  // round. "hope" itself or the record on either side of it is accepted.
  EXPECT_LE((index > hope ? index - hope : hope - index), 1u);
}

}  // namespace
}  // namespace tolvar::testing
