// The data builder: words and tokens, the formats it writes, and the input
// it rejects.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/concordance.h"
#include "search/occurrences.h"
#include "tests/fixtures/fixtures.h"
#include "tools/index/indexer.h"

namespace tolvar {
namespace {

using testing::readFile;
using testing::TempFolder;
using testing::writeFile;

TEST(Indexer, CaseCodes) {
  struct Case {
    const char* word;
    int code;
  } cases[] = {
      {"LORD", 1},  {"LORD's", 1}, {"OK", 1},   {"I", 3},        {"A", 3},      {"Lord", 3},
      {"lord", 2},  {"McDonald", 3}, {"LORD-GOD", 3}, {"aBC", 2}, {"Ben-hadad", 3}, {"sons'", 2},
  };
  for (const Case& c : cases) EXPECT_EQ(caseCodeOf(c.word), c.code) << c.word;
}

TEST(Indexer, BookFileNames) {
  EXPECT_EQ(bookFileNameFor(1), "b01");
  EXPECT_EQ(bookFileNameFor(66), "b66");
}

// The words of a data set's vocabulary, and a verse's tokens as text:
// words as "<text>/<case code>", separators as they are.
struct Built {
  std::vector<std::string> words;
  std::vector<std::uint16_t> frequencies;
  std::vector<std::string> tokens(Concordance& c, VerseRef ref) {
    std::vector<std::string> out;
    const std::uint8_t* p = c.text().readVerse(ref, true);
    EXPECT_NE(p, nullptr);
    if (!p) return out;
    std::string separators;
    int code = 0;
    while (WordRecord* w = c.text().nextWord(p, separators, code)) {
      for (char s : separators) out.emplace_back(1, s);
      separators.clear();
      out.push_back(std::string(w->text) + "/" + std::to_string(code));
    }
    for (char s : separators) out.emplace_back(1, s);
    return out;
  }
};

TEST(Indexer, WordsAndSeparators) {
  TempFolder folder;
  ASSERT_TRUE(testing::buildDataSet({
      "gen 1:1 loving-kindness, Ben-hadad's sons' LORD's sin--; 'tis -the (12) a-",
      "GEN 1:2 The the THE",
  }));
  Concordance c;
  c.startUp();
  WordTable& t = c.words();
  std::vector<std::string> words;
  for (std::uint32_t i = 0; i < t.count(); ++i) words.emplace_back(t.recordAt(i)->text);
  EXPECT_EQ(words, (std::vector<std::string>{"a", "ben-hadad's", "lord's", "loving-kindness", "sin",
                                             "sons'", "the", "tis"}));
  Built b;
  EXPECT_EQ(b.tokens(c, {1, 1, 1}),
            (std::vector<std::string>{"loving-kindness/2", ",", "ben-hadad's/3", "sons'/2", "lord's/1",
                                      "sin/2", "-", "-", ";", "'", "tis/2", "-", "the/2", "(", "1", "2",
                                      ")", "a/2", "-"}));
  EXPECT_EQ(b.tokens(c, {1, 1, 2}), (std::vector<std::string>{"the/3", "the/2", "the/1"}));
  EXPECT_EQ(t.findNearest("the")->frequency, 4);
  EXPECT_EQ(t.findNearest("sin")->frequency, 1);
  // "the" is listed once for each verse it occurs in.
  WordRecord* the = t.findNearest("the");
  std::vector<VerseRef> verses;
  while (nextOccurrence(t, *the, lastVerse)) verses.push_back(the->cursor->verse);
  EXPECT_EQ(verses, (std::vector<VerseRef>{{1, 1, 1}, {1, 1, 2}}));
}

TEST(Indexer, WritesTheSameBytesForTheSameText) {
  TempFolder folder;
  std::vector<std::string> lines = {"Gen 1:1 In the beginning", "Gen 1:2 And the earth", "Rev 1:1 Amen."};
  ASSERT_TRUE(testing::buildDataSet(lines, "one"));
  ASSERT_TRUE(testing::buildDataSet(lines, "two"));
  for (const char* name : {"bible.ind", "b01", "b02", "b66"}) {
    EXPECT_EQ(readFile(std::string("one/") + name), readFile(std::string("two/") + name)) << name;
  }
  // No temporary files are left behind.
  for (auto& e : std::filesystem::directory_iterator("one")) {
    EXPECT_NE(e.path().extension(), ".tmp") << e.path();
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("one"), {}), 67);
}

TEST(Indexer, BibleIndLayout) {
  TempFolder folder;
  ASSERT_TRUE(testing::buildDataSet({"Gen 1:1 In God."}));
  auto ind = readFile("bible.ind");
  ASSERT_GE(ind.size(), 2u + 66 * 4 + 4);
  EXPECT_EQ(ind[0], 66);
  EXPECT_EQ(ind[1], 0);
  EXPECT_EQ(std::string(ind.begin() + 2, ind.begin() + 6), std::string("b01\0", 4));
  std::size_t p = 2 + 66 * 4;
  std::vector<std::uint8_t> rest(ind.begin() + static_cast<std::ptrdiff_t>(p), ind.end());
  std::vector<std::uint8_t> expected = {2, 0, 0, 0,                                   // two words
                                        3, 0, 'g', 'o', 'd', 1, 0, 2, 0, 0x40, 0x81,  // god
                                        2, 0, 'i', 'n', 1, 0, 2, 0, 0x40, 0x81};      // in
  EXPECT_EQ(rest, expected);
  // The book file of Genesis: one chapter, one verse of five token bytes.
  std::vector<std::uint8_t> genesis = {1, 0, 0, 0, 0, 0, 1, 0, 2, 0, 5, 0, 0xC0, 0x01, 0xC0, 0x00, '.'};
  EXPECT_EQ(readFile("b01"), genesis);
  EXPECT_EQ(readFile("b02"), (std::vector<std::uint8_t>{0, 0}));
}

TEST(Indexer, RejectsBadInputAndLeavesTheFolderAsItWas) {
  auto words = [](int from, int count) {
    std::string s;
    for (int i = from; i < from + count; ++i) {
      std::string w;
      int n = i;
      do {
        w.push_back(static_cast<char>('a' + n % 26));
        n /= 26;
      } while (n);
      s += " x" + w;
    }
    return s;
  };
  std::vector<std::string> tooManyWords;
  for (int v = 1; v <= 41; ++v) tooManyWords.push_back("Gen 1:" + std::to_string(v) + words((v - 1) * 400, 400));
  std::vector<std::string> tooFrequent;
  std::string a511;
  for (int i = 0; i < 511; ++i) a511 += " a";
  for (int v = 1; v <= 129; ++v) tooFrequent.push_back("Gen 1:" + std::to_string(v) + a511);
  std::vector<std::string> longList;
  for (int b = 1; b <= 66; ++b) {
    for (int ch = 1; ch <= 255; ++ch) {
      longList.push_back(std::string(bookAbbreviations[b - 1]) + " " + std::to_string(ch) + ":1 x");
    }
  }
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    std::string message;
  } cases[] = {
      {"unknown book", {"Gem 1:1 x"}, "line 1: unknown book 'Gem'"},
      {"book name too long", {"Genesis 1:1 x"}, "line 1: unknown book 'Genesis'"},
      {"no reference", {"Gen"}, "line 1: malformed reference"},
      {"no colon", {"Gen 1:1 a", "Gen 1x1 b"}, "line 2: malformed reference '1x1'"},
      {"verse 0", {"Gen 1:0 a"}, "line 1: malformed reference '1:0'"},
      {"verse 256", {"Gen 1:256 a"}, "line 1: malformed reference '1:256'"},
      {"two spaces", {"Gen  1:1 a"}, "line 1: malformed reference"},
      {"repeated", {"Gen 1:1 a", "Gen 1:1 b"}, "line 2: verse Gen 1:1 repeated"},
      {"gap in verses", {"Gen 1:1 a", "Gen 1:3 b"}, "line 2: verse Gen 1:3 out of order (after Gen 1:1)"},
      {"gap in chapters", {"Gen 1:1 a", "Gen 3:1 b"}, "line 2: verse Gen 3:1 out of order (after Gen 1:1)"},
      {"new chapter not at 1", {"Gen 1:1 a", "Gen 2:2 b"}, "line 2: verse Gen 2:2 out of order"},
      {"book going back", {"Ex 1:1 a", "Gen 1:1 b"}, "line 2: verse Gen 1:1 out of order (after Ex 1:1)"},
      {"first verse not 1:1", {"", "Gen 1:2 a"}, "line 2: verse Gen 1:2 out of order"},
      {"at sign", {"Gen 1:1 a@b"}, "line 1: character '@' (0x40) cannot be stored"},
      {"bracket", {"Gen 1:1 [a]"}, "line 1: character '[' (0x5B) cannot be stored"},
      {"underscore", {"Gen 1:1 a_b"}, "line 1: character '_' (0x5F) cannot be stored"},
      {"brace", {"Gen 1:1 {a"}, "line 1: character '{' (0x7B) cannot be stored"},
      {"byte above 0x7F", {"Gen 1:1 caf\xc3\xa9"}, "line 1: character 0xC3 cannot be stored"},
      {"too many words", tooManyWords, "line 41: more than 16384 distinct words"},
      {"verse too long", {"Gen 1:1 " + std::string(1023, '.')}, "line 1: verse longer than 1022 token bytes"},
      {"word too long", {"Gen 1:1 " + std::string(2048, 'w')}, "line 1: word of 2048 characters (at most 2047)"},
      {"word too frequent", tooFrequent, "line 129: word 'a' occurs more than 65535 times"},
      {"occurrence list too long", longList, "occurrence list of 'x' longer than 32767 bytes"},
      {"no verses", {"", ""}, "no verses in the input"},
  };
  TempFolder folder;
  writeFile("bible.ind", std::string_view("old"));
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(buildIndexFromLines(c.lines, ".", error)) << c.what;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 1);
  EXPECT_EQ(readFile("bible.ind"), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
}

TEST(Indexer, AcceptsTheLimits) {
  TempFolder folder;
  std::string words511;
  for (int i = 0; i < 511; ++i) words511 += " a";
  std::string error;
  EXPECT_TRUE(buildIndexFromLines({"Gen 1:1" + words511, "Gen 1:2 " + std::string(1022, ','),
                                   "Gen 1:3 " + std::string(2047, 'w'), "Gen 1:4", "Gen 1:5 \tx\r"},
                                  ".", error))
      << error;
  Concordance c;
  c.startUp();
  VerseRef ref{1, 1, 4};
  const std::uint8_t* v = c.text().readVerse(ref, true);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v[0], 0xFF);  // an empty verse
  ref = {1, 1, 5};
  v = c.text().readVerse(ref, true);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v[0], '\t');  // a tab is a separator; the carriage return is dropped
  EXPECT_EQ(v[3], 0xFF);
}

#ifdef TOLVAR_INDEX_PROGRAM
std::string run(const std::string& command, int& status) {
  std::string out;
  std::FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  char buf[256];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  status = ::pclose(p);
  return out;
}

TEST(IndexerProgram, BuildsFromStandardInputAndReportsErrors) {
  TempFolder folder;
  writeFile("good.txt", std::string_view("Gen 1:1 In the beginning\nGen 1:2 And the earth\n"));
  writeFile("bad.txt", std::string_view("Gen 1:1 In the beginning\nGen 1:9 And\n"));
  int status = -1;
  std::string program = TOLVAR_INDEX_PROGRAM;
  run(program + " build - data < good.txt", status);
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(readFile("data/bible.ind").empty());
  std::string out = run(program + " build bad.txt data2", status);
  EXPECT_NE(status, 0);
  EXPECT_NE(out.find("bad.txt: line 2: verse Gen 1:9 out of order"), std::string::npos) << out;
  EXPECT_FALSE(std::filesystem::exists("data2/bible.ind"));
  run(program + " frobnicate", status);
  EXPECT_NE(status, 0);
}
#endif

}  // namespace
}  // namespace tolvar
