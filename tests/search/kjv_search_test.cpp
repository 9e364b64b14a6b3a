// The search engine over the whole King James text against a slow search
// written here over the plain verse text the data set was built from: the
// same verses in the same order for single words, several words, exact
// phrases and radii, with and without a range.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>
#include <unordered_map>

#include "core/concordance.h"
#include "search/phrase.h"
#include "search/search_lists.h"
#include "tests/search/search_fixture.h"

namespace tolvar::testing {
namespace {

// One verse of the input as word numbers (the slow search's own vocabulary).
struct PlainVerse {
  VerseRef ref;
  std::vector<int> words;
};

// Words as the builder takes them: an ASCII letter, then letters,
// apostrophes and hyphens followed by a letter; compared without case.
std::vector<std::string> plainWords(std::string_view text) {
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < text.size()) {
    if (!letter(text[i])) {
      ++i;
      continue;
    }
    std::string word;
    while (i < text.size()) {
      const char c = text[i];
      if (letter(c) || c == '\'' || (c == '-' && i + 1 < text.size() && letter(text[i + 1]))) {
        word.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c));
        ++i;
      } else {
        break;
      }
    }
    out.push_back(word);
  }
  return out;
}

class KjvSearch : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (kjvDataDir().empty() || kjvInputFile().empty()) return;
    std::ifstream in(kjvInputFile());
    for (std::string line; std::getline(in, line);) {
      const std::size_t space = line.find(' ');
      const std::size_t colon = line.find(':', space);
      const std::size_t text = line.find(' ', colon);
      PlainVerse verse;
      verse.ref.book = static_cast<std::uint8_t>(bookByAbbreviation(line.substr(0, space)));
      verse.ref.chapter = static_cast<std::uint8_t>(std::stoi(line.substr(space + 1, colon - space - 1)));
      verse.ref.verse = static_cast<std::uint8_t>(std::stoi(line.substr(colon + 1, text - colon - 1)));
      for (const std::string& w : plainWords(line.substr(text + 1))) verse.words.push_back(number(w));
      verses().push_back(std::move(verse));
    }
  }
  static std::vector<PlainVerse>& verses() {
    static std::vector<PlainVerse> v;
    return v;
  }
  static std::unordered_map<std::string, int>& numbers() {
    static std::unordered_map<std::string, int> n;
    return n;
  }
  static int number(const std::string& word) {
    auto [it, added] = numbers().emplace(word, static_cast<int>(numbers().size()));
    return it->second;
  }

  void SetUp() override {
    TOLVAR_REQUIRE_KJV();
    ASSERT_FALSE(verses().empty()) << "no verse text next to the King James data set";
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    previous_ = here;
    ASSERT_EQ(chdir(kjvDataDir().c_str()), 0);
    concordance_ = std::make_unique<Concordance>();
    ASSERT_TRUE(concordance_->open());
    concordance_->words().loadBookFiles();
    concordance_->words().load();
  }
  void TearDown() override {
    concordance_.reset();
    if (!previous_.empty()) {
      EXPECT_EQ(chdir(previous_.c_str()), 0);
    }
  }

  // The slow search: which verses of the range the typed pattern matches.
  std::vector<VerseRef> slowSearch(const std::string& typed, const Range& range) {
    const ParsedPhrase parsed = parsePhrase(typed);
    std::vector<int> pattern;
    for (const std::string& w : parsed.words) {
      std::string lower;
      for (char c : w) lower.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c));
      pattern.push_back(number(lower));
    }
    std::vector<int> distinct = pattern;
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    std::vector<VerseRef> out;
    for (const PlainVerse& v : verses()) {
      if (less(v.ref, range.front) || less(range.back, v.ref)) continue;
      const auto& w = v.words;
      bool match = false;
      if (parsed.radius != 0) {
        // Every pattern word within some `radius` consecutive words.
        const int r = parsed.radius;
        for (int end = 0; end < static_cast<int>(w.size()) && !match && r > 0; ++end) {
          bool all = true;
          for (int d : distinct) {
            bool seen = false;
            for (int k = std::max(0, end - r + 1); k <= end && !seen; ++k) seen = w[k] == d;
            all = all && seen;
          }
          match = all;
        }
      } else if (!parsed.plain) {
        match = std::search(w.begin(), w.end(), pattern.begin(), pattern.end()) != w.end();
      } else {
        match = true;
        for (int d : distinct) match = match && std::find(w.begin(), w.end(), d) != w.end();
      }
      if (match) out.push_back(v.ref);
    }
    return out;
  }

  std::vector<VerseRef> engineSearch(const std::string& typed, const Range& range) {
    SearchLists lists;
    std::vector<WordSubstitution> substitutions;
    EXPECT_TRUE(applyPhrase(lists, concordance_->words(), typed, &substitutions));
    if (!substitutions.empty())
      ADD_FAILURE() << "a test word is not in the vocabulary: " << substitutions[0].typed;
    const SearchContext context{concordance_->words(), concordance_->text(), range.front, range.back};
    return allMatches(lists, context);
  }

  std::unique_ptr<Concordance> concordance_;
  std::string previous_;
};

TEST_F(KjvSearch, EngineAgreesWithASlowSearchOfTheText) {
  const std::vector<std::string> patterns = {
      "god",
      "selah",
      "lord's",
      "loving-kindness",
      "jesus wept",
      "the lord thy god",
      "faith hope charity",
      "and the",
      "LORD",
      "abraham isaac jacob",
      "the",
      "#in the beginning",
      "#the lord thy god",
      "#and it came to pass",
      "#the the",
      "#holy holy holy",
      "#i am that i am",
      "#of the",
      "#verily verily",
      "#the son of man",
      "@3 faith hope",
      "@2 lord god",
      "@5 moses aaron",
      "@1 selah",
      "@9 david king jerusalem",
      "@4 the the",
      "@2 and and",
      "@7 peter james john",
      "@0 god lord",
  };
  struct Named {
    const char* name;
    Range range;
  };
  std::vector<Named> ranges = {{"whole Bible", Range{}}};
  ranges.push_back({"the gospels", Range{VerseRef{40, 1, 1}, VerseRef{43, 21, 25}}});
  ranges.push_back({"inside Psalm 119", Range{VerseRef{19, 119, 9}, VerseRef{19, 119, 100}}});
  ranges.push_back({"Genesis 50:26 to Exodus 1:2", Range{VerseRef{1, 50, 26}, VerseRef{2, 1, 2}}});
  std::size_t matches = 0;
  for (const Named& range : ranges) {
    for (const std::string& pattern : patterns) {
      SCOPED_TRACE(std::string(range.name) + ": " + pattern);
      const std::vector<VerseRef> expected = slowSearch(pattern, range.range);
      const std::vector<VerseRef> found = engineSearch(pattern, range.range);
      matches += found.size();
      ASSERT_EQ(found.size(), expected.size());
      EXPECT_TRUE(found == expected);
    }
  }
  EXPECT_GT(matches, 100000u);
}

TEST_F(KjvSearch, SmallMemoryGivesTheSameVerses) {
  // The lists of "the", "and" and "of" (about 25, 25 and 19 KB) fit two at
  // a time but not all three: every check of a verse releases lists and
  // loads them again from their start, and often runs out of memory in the
  // middle of a verse.
  const std::vector<std::string> patterns = {"the and of", "#of the lord", "@3 and of the"};
  long shortages = 0;
  for (const std::string& pattern : patterns) {
    SCOPED_TRACE(pattern);
    Range range;
    range.front = VerseRef{5, 1, 1};
    range.back = VerseRef{5, 34, 12};
    const std::vector<VerseRef> expected = slowSearch(pattern, range);
    SearchLists lists;
    WordTable& words = concordance_->words();
    ASSERT_TRUE(applyPhrase(lists, words, pattern));
    RecordingNotice notice;
    ScopedNotice scoped(notice);
    words.purge();
    words.endCommand();
    const SearchContext context{words, concordance_->text(), range.front, range.back};
    const std::size_t limit = programMemory().used() + 55000;
    ScopedMemoryLimit small(programMemory(), limit);
    startSearch(lists, context);
    std::vector<VerseRef> found;
    VerseRef current = firstVerse;
    // Each call is a command of its own, so it may release memory once.
    // A call that runs out of memory even so says so and returns false;
    // the search goes on with the next call. A false without that
    // message is the end of the search.
    for (int calls = 0; calls < 100000; ++calls) {
      words.endCommand();
      const std::size_t told = notice.messages.size();
      if (findNextMatch(lists, context, current))
        found.push_back(current);
      else if (notice.messages.size() == told)
        break;
    }
    EXPECT_EQ(found.size(), expected.size());
    EXPECT_TRUE(found == expected);
    for (const std::string& message : notice.messages)
      EXPECT_EQ(message, "Search pattern too big for memory");
    shortages += static_cast<long>(notice.messages.size());
  }
  EXPECT_GT(shortages, 100);
}

}  // namespace
}  // namespace tolvar::testing
