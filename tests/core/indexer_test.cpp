// The data builder: words and tokens, the formats it writes, and the input
// it rejects.
#include "tools/index/indexer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/concordance.h"
#include "search/occurrences.h"
#include "tests/fixtures/fixtures.h"
#include "tools/index/input_lines.h"

namespace tolvar {
namespace {

using testing::readFile;
using testing::TempFolder;
using testing::writeFile;
namespace fs = std::filesystem;

TEST(Indexer, CaseCodes) {
  // Code 1 is a word in capitals, also with a small 's at its end; code 2 starts with a small
  // letter, whatever follows (aBC); code 3 starts with a capital but does not count as 1. A single
  // capital is 3, so "I" and "A" are not taken for words in capitals, and LORD-GOD gives 3 in
  // spite of its letters.
  struct Case {
    const char* word;
    int code;
  } cases[] = {
      {"LORD", 1}, {"LORD's", 1},   {"OK", 1},       {"I", 3},   {"A", 3},         {"Lord", 3},
      {"lord", 2}, {"McDonald", 3}, {"LORD-GOD", 3}, {"aBC", 2}, {"Ben-hadad", 3}, {"sons'", 2},
  };
  for (const Case& c : cases) EXPECT_EQ(caseCodeOf(c.word), c.code) << c.word;
}

// The book number is padded to two digits, so book 1 gives "b01" and not "b1".
TEST(Indexer, BookFileNames) {
  EXPECT_EQ(bookFileNameFor(1), "b01");
  EXPECT_EQ(bookFileNameFor(66), "b66");
}

// The words of a data set's vocabulary, and a verse's tokens as text:
// words as "<text>/<case code>", separators as they are.
struct Built {
  std::vector<std::string> words;
  std::vector<std::uint16_t> frequencies;
  // Walks one verse with the reader the programs use. nextWord moves p past a word, leaves the
  // separators it met before that word in the string, sets the case code and returns null at the
  // verse's end. The words come out in the vocabulary's small letters, so the code is the one
  // trace of their capitals.
  std::vector<std::string> tokens(Concordance& c, VerseRef ref) {
    std::vector<std::string> out;
    const std::uint8_t* p = c.text().readVerse(ref, VerseCheck::checked);
    EXPECT_NE(p, nullptr);
    // EXPECT_NE does not leave the function, and ASSERT_NE cannot be used in one that returns a
    // value, so this return keeps nextWord from a null pointer.
    if (!p) return out;
    std::string separators;
    int code = 0;
    while (WordRecord* w = c.text().nextWord(p, separators, code)) {
      for (char s : separators) out.emplace_back(1, s);
      // Cleared by hand before the next call, so that separators already listed are not listed
      // again in front of the next word.
      separators.clear();
      out.push_back(std::string(w->text) + "/" + std::to_string(code));
    }
    // Separators behind the last word have no word to precede; they are still in the string when
    // nextWord returns null.
    for (char s : separators) out.emplace_back(1, s);
    return out;
  }
};

// Hyphens and apostrophes are the hard part: between letters they belong to the word, an
// apostrophe at the end stays (sons'), but one at the start ('tis) and hyphens at either end
// (sin--, -the, a-) become separators.
TEST(Indexer, WordsAndSeparators) {
  TempFolder folder;
  ASSERT_TRUE(testing::buildDataSet({
      "gen 1:1 loving-kindness, Ben-hadad's sons' LORD's sin--; 'tis -the (12) a-",
      "GEN 1:2 The the THE",
  }));
  // startUp reads the data set from the current folder, which is where buildDataSet has just put
  // it.
  Concordance c;
  c.startUp();
  WordTable& t = c.words();
  std::vector<std::string> words;
  for (std::uint32_t i = 0; i < t.count(); ++i) words.emplace_back(t.recordAt(i)->text);
  EXPECT_EQ(words, (std::vector<std::string>{"a", "ben-hadad's", "lord's", "loving-kindness", "sin", "sons'",
                                             "the", "tis"}));
  // Digits are separators one by one, so (12) gives four tokens. Spaces are not stored and do not
  // show up in the list.
  Built b;
  EXPECT_EQ(
      b.tokens(c, {1, 1, 1}),
      (std::vector<std::string>{"loving-kindness/2", ",", "ben-hadad's/3", "sons'/2", "lord's/1", "sin/2",
                                "-", "-", ";", "'", "tis/2", "-", "the/2", "(", "1", "2", ")", "a/2", "-"}));
  EXPECT_EQ(b.tokens(c, {1, 1, 2}), (std::vector<std::string>{"the/3", "the/2", "the/1"}));
  // The frequency counts occurrences in any case: one "the" in the first verse and three in the
  // second make 4, although the walk below finds two verses.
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
  // Text in the first and last book only, so the comparison also takes in b02, the file of a book
  // without verses.
  std::vector<std::string> lines = {"Gen 1:1 In the beginning", "Gen 1:2 And the earth", "Rev 1:1 Amen."};
  ASSERT_TRUE(testing::buildDataSet(lines, "one"));
  ASSERT_TRUE(testing::buildDataSet(lines, "two"));
  for (const char* name : {"bible.ind", "bible.ofs", "b01", "b02", "b66"}) {
    EXPECT_EQ(readFile(std::string("one/") + name), readFile(std::string("two/") + name)) << name;
  }
  // No temporary files are left behind.
  for (auto& e : std::filesystem::directory_iterator("one")) {
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
  }
  // 66 book files, written for empty books too, with bible.ind and bible.ofs make 68.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("one"), {}), 68);
}

TEST(Indexer, BibleIndLayout) {
  TempFolder folder;
  ASSERT_TRUE(testing::buildDataSet({"Gen 1:1 In God."}));
  auto ind = readFile("bible.ind");
  // Two bytes for the number of books, 66 names of four bytes and four bytes for the number of
  // words: 270 bytes before the first word record.
  ASSERT_GE(ind.size(), 2u + 66 * 4 + 4);
  // Numbers in this header are stored low byte first, so 66 is the bytes 66, 0.
  EXPECT_EQ(ind[0], 66);
  EXPECT_EQ(ind[1], 0);
  // The length 4 is passed so that the NUL filling the name's fourth byte is compared too; without
  // it the string would end after "b01".
  EXPECT_EQ(std::string(ind.begin() + 2, ind.begin() + 6), std::string("b01\0", 4));
  std::size_t p = 2 + 66 * 4;
  std::vector<std::uint8_t> rest(ind.begin() + static_cast<std::ptrdiff_t>(p), ind.end());
  // A record starts with the word's length in two bytes, low byte first, and its letters in small
  // letters. The records are in alphabetical order, so "god" is word 0 and "in" is word 1,
  // although "In" comes first in the verse.
  std::vector<std::uint8_t> expected = {2, 0, 0,   0,                                    // two words
                                        3, 0, 'g', 'o', 'd', 1, 0, 2, 0,    0x40, 0x81,  // god
                                        2, 0, 'i', 'n', 1,   0, 2, 0, 0x40, 0x81};       // in
  EXPECT_EQ(rest, expected);
  // The book file of Genesis: one chapter, one verse of five token bytes.
  std::vector<std::uint8_t> genesis = {1, 0, 0, 0, 0, 0, 1, 0, 2, 0, 5, 0, 0xC0, 0x01, 0xC0, 0x00, '.'};
  // A word token is two bytes, high byte first, with the case code in the top two bits and the
  // word's number in the other 14. "In" is word 1 with code 3: 3 * 0x4000 + 1 = 0xC001. "God" is
  // word 0 with code 3: 0xC000. The full stop is its own ASCII byte, which makes five.
  EXPECT_EQ(readFile("b01"), genesis);
  // A book without verses still gets a file: a chapter count of 0 in two bytes.
  EXPECT_EQ(readFile("b02"), (std::vector<std::uint8_t>{0, 0}));
}

TEST(Indexer, RejectsBadInputAndLeavesTheFolderAsItWas) {
  // Makes count different words, numbered from "from": an x and the number in base 26, lowest
  // digit first, with a to z as digits. 0 gives "xa", 26 gives "xab" and 27 gives "xbb". The do
  // loop runs once even for 0, so each word has at least one digit.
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
  // Spreads the words over verses of 400, because a word takes two token bytes and 800 stays below
  // the 1022 a verse may have. A larger share could fail for the verse's length before the word
  // limit is reached.
  auto distinctWords = [&](int count) {
    std::vector<std::string> lines;
    for (int v = 1; (v - 1) * 400 < count; ++v) {
      lines.push_back("Gen 1:" + std::to_string(v) +
                      words((v - 1) * 400, std::min(400, count - (v - 1) * 400)));
    }
    return lines;
  };
  std::vector<std::string> tooManyWords = distinctWords(16400);
  std::vector<std::string> tooFrequent;
  // 511 words of two token bytes are 1022, the longest verse allowed, so the frequency is what
  // fails and not the length.
  std::string a511;
  for (int i = 0; i < 511; ++i) a511 += " a";
  for (int v = 1; v <= 129; ++v) tooFrequent.push_back("Gen 1:" + std::to_string(v) + a511);
  std::vector<std::string> longList;
  // One verse in each of 66 * 255 = 16830 chapters. At two bytes a verse the list would take 33660
  // bytes, above 32767, while the frequency of 16830 stays far below its own limit.
  for (int b = 1; b <= 66; ++b) {
    for (int ch = 1; ch <= 255; ++ch) {
      longList.push_back(std::string(bookAbbreviations[b - 1]) + " " + std::to_string(ch) + ":1 x");
    }
  }
  // Characters from '@' (0x40) up that are not letters are refused because a separator is stored
  // as its own byte, and the first byte of a word token starts at 0x40 (case code 1). Line numbers
  // count blank lines, and columns start at 1.
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    // Looked for inside the error, so a case may give just the part that matters.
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
      {"at sign", {"Gen 1:1 a@b"}, "line 1, column 10: character '@' (0x40) cannot be stored"},
      {"bracket", {"Gen 1:1 [a]"}, "line 1, column 9: character '[' (0x5B) cannot be stored"},
      {"underscore", {"Gen 1:1 a_b"}, "line 1, column 10: character '_' (0x5F) cannot be stored"},
      {"brace", {"Gen 1:1 {a"}, "line 1, column 9: character '{' (0x7B) cannot be stored"},
      {"byte above 0x7F",
       {"Gen 1:1 a", "Gen 1:2 caf\xc3\xa9"},
       "line 2, column 12: character 0xC3 cannot be stored (only ASCII letters form words; "},
      {"escape", {"Gen 1:1 a\x1b[2Jb"}, "line 1, column 10: control character 0x1B"},
      {"NUL byte", {"Gen 1:1 a", std::string("Gen 1:2 \0x", 10)}, "line 2, column 9: control character 0x00"},
      {"delete", {"Gen 1:1 ab\x7f"}, "line 1, column 11: control character 0x7F"},
      {"bell", {"Gen 1:1 a\a"}, "line 1, column 10: control character 0x07"},
      {"form feed", {"Gen 1:1 a\f"}, "line 1, column 10: control character 0x0C"},
      {"control byte in the reference", {"Gen\x01 1:1 a"}, "line 1, column 4: control character 0x01"},
      {"line feed inside a line", {"Gen 1:1 a\nb"}, "line 1, column 10: control character 0x0A"},
      {"CR-only line ends",
       {"Gen 1:1 a\rGen 1:2 b\r"},
       "line 1, column 10: carriage return inside the line: the input has CR-only line ends"},
      {"byte-order mark after line 1", {"Gen 1:1 a", "\xEF\xBB\xBFGen 1:2 b"}, "line 2: unknown book"},
      {"too many words", tooManyWords, "line 41: more than 16383 distinct words"},
      // Word number 16383 with case code 3 would be the verse end token 0xFFFF.
      {"one word more than can be numbered", distinctWords(16384), "line 41: more than 16383 distinct words"},
      {"verse too long", {"Gen 1:1 " + std::string(1023, '.')}, "line 1: verse longer than 1022 token bytes"},
      {"word too long",
       {"Gen 1:1 " + std::string(2048, 'w')},
       "line 1: word of 2048 characters (at most 2047)"},
      {"word too frequent", tooFrequent, "line 129: word 'a' occurs more than 65535 times"},
      {"occurrence list too long", longList, "occurrence list of 'x' longer than 32767 bytes"},
      {"no verses", {"", ""}, "no verses in the input"},
      {"only references", {"Gen 1:1", "Gen 1:2"}, "no words in the input"},
      {"only punctuation and digits",
       {"Gen 1:1 ...", "Gen 1:2 (12) - 3;", "Ex 1:1 \t"},
       "no words in the input"},
  };
  TempFolder folder;
  // An earlier index for the failed builds to leave alone. The cases share one folder, so anything
  // one of them left behind would show in the count after the loop.
  writeFile("bible.ind", std::string_view("old"));
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(buildIndexFromLines(c.lines, ".", error)) << c.what;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 1);
  EXPECT_EQ(readFile("bible.ind"), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
}

// The accepted side of the limits above: 511 words and 1022 commas both make 1022 token bytes, and
// the long word has 2047 letters. One more of each would be refused.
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
  const std::uint8_t* v = c.text().readVerse(ref, VerseCheck::checked);
  ASSERT_NE(v, nullptr);
  // The verse end token is 0xFFFF, so an empty verse starts with 0xFF. A word cannot look like it:
  // that would need number 16383 with code 3, and numbers stop at 16382.
  EXPECT_EQ(v[0], 0xFF);  // an empty verse
  ref = {1, 1, 5};
  v = c.text().readVerse(ref, VerseCheck::checked);
  ASSERT_NE(v, nullptr);
  // A tab counts as a space (not stored); the carriage return is dropped.
  EXPECT_EQ(v[0], 0x80);  // the word "x" in lower case (code 2)
  // The second byte holds the low eight bits of the word's number. The vocabulary here has three
  // words, "a", the long one and "x", so the number is 2 and fits in it.
  EXPECT_EQ(v[1], c.words().indexOf(c.words().findNearest("x")));
  EXPECT_EQ(v[2], 0xFF);
}

// Builds from the bytes of an input file, as `tolvar-index build FILE DIR` does.
bool buildFromFile(const std::string& path, const std::string& dir, std::string& error) {
  // Opened through fileSystem(), so a test that has installed a file system of its own with
  // ScopedFileSystem has the builder's reads go through it.
  FileHandle input = fileSystem().open(path, kOpenRead);
  EXPECT_NE(input, kNoFile) << path;
  const bool ok = buildIndex(input, dir, error);
  // The handle stays the caller's: buildIndex must not close it, whether it succeeds or fails, or
  // this close would report an error.
  EXPECT_TRUE(fileSystem().close(input));
  return ok;
}

TEST(Indexer, ReadsTheInputLineByLine) {
  // Eight characters of reference and space, kMaxInputLine - 9 spaces and the "a" make exactly
  // kMaxInputLine, the line feed not counted. The spaces are not stored, so the verse itself stays
  // short and the line's length is what is tested.
  const std::string longest = "Gen 1:2 " + std::string(kMaxInputLine - 9, ' ') + "a";
  ASSERT_EQ(longest.size(), kMaxInputLine);
  // Three of the inputs have a line above the limit and also a bad byte near its start. The
  // message must name the byte, which tells the user more than the length would, so the bytes have
  // to be checked before the line is given up as too long.
  struct Case {
    const char* what;
    std::string input;
    std::string message;  // "" when accepted
  } cases[] = {
      {"line feeds, no line end at the end", "Gen 1:1 a\nGen 1:2 b", ""},
      {"CR LF line ends", "Gen 1:1 a\r\nGen 1:2 b\r\n", ""},
      {"a byte-order mark", "\xEF\xBB\xBFGen 1:1 a\nGen 1:2 b\n", ""},
      {"tabs as spaces", "Gen\t1:1\ta\tb\n", ""},
      {"the longest line", "Gen 1:1 x\n" + longest + "\n", ""},
      {"a line one byte too long", "Gen 1:1 x\n" + longest + "b\n", "line 2 is longer than 65536 bytes"},
      {"CR-only line ends", "Gen 1:1 a\rGen 1:2 b\r",
       "line 1, column 10: carriage return inside the line: the input has CR-only line ends"},
      {"CR-only line ends in a long text", std::string("Gen 1:1 a\r") + std::string(2 * kMaxInputLine, 'x'),
       "line 1, column 10: carriage return inside the line"},
      {"NUL bytes", std::string(3 * kMaxInputLine, '\0'), "line 1, column 1: control character 0x00"},
      {"a control byte after a long start",
       "Gen 1:1 a\n" + std::string(100, 'a') + "\x1b" + std::string(kMaxInputLine, 'a'),
       "line 2, column 101: control character 0x1B"},
      {"only references", "Gen 1:1\nGen 1:2\n", "no words in the input"},
      {"empty", "", "no verses in the input"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    writeFile("input.txt", c.input);
    std::string error;
    const bool ok = buildFromFile("input.txt", "data", error);
    if (c.message.empty()) {
      EXPECT_TRUE(ok) << error;
      Concordance con;
      // The data set was built into "data", and startUp reads from the current folder.
      fs::current_path("data");
      con.startUp();
      VerseRef ref{1, 1, 1};
      EXPECT_NE(con.text().readVerse(ref, VerseCheck::checked), nullptr);
      EXPECT_GE(con.words().count(), 1u);
    } else {
      EXPECT_FALSE(ok);
      EXPECT_NE(error.find(c.message), std::string::npos) << error;
      // The output folder did not exist before, and a refused input must not create it.
      EXPECT_FALSE(fs::exists("data"));
    }
  }
  // What the tab, the byte-order mark and the line ends become.
  TempFolder folder;
  writeFile("input.txt", std::string_view("\xEF\xBB\xBFGen 1:1 In\tthe\t\tbeginning.\r\n"));
  std::string error;
  ASSERT_TRUE(buildFromFile("input.txt", ".", error)) << error;
  Concordance con;
  con.startUp();
  Built b;
  EXPECT_EQ(b.tokens(con, {1, 1, 1}), (std::vector<std::string>{"in/3", "the/2", "beginning/2", "."}));
}

TEST(Indexer, AFailedReadOfTheInputIsReported) {
  TempFolder folder;
  writeFile("input.txt", std::string_view("Gen 1:1 a\n"));
  testing::FaultyFileSystem faulty;
  // The first read fails, while opening and closing still work, as buildFromFile expects of them.
  faulty.failReadsAfter = 0;
  ScopedFileSystem scoped(faulty);
  std::string error;
  EXPECT_FALSE(buildFromFile("input.txt", "data", error));
  EXPECT_NE(error.find("cannot read the input"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists("data"));
}

// Inputs at the edges of what the builder takes. Each must load and decode
// with the readers both programs use, verse for verse.
TEST(Indexer, EveryAcceptedInputLoadsAndDecodes) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    std::vector<std::string> verses;  // decoded, in order: "<book> <chapter>:<verse> <text>"
  };
  std::vector<Case> cases = {
      {"one word in the last book", {"Rev 1:1 Amen"}, {"66 1:1 Amen"}},
      {"punctuation around one word",
       {"Gen 1:1 ...", "Gen 1:2 (a);", "Gen 1:3 !\"#$%&'()*+,-./0123456789:;<=>?"},
       {"1 1:1 ...", "1 1:2 (a);", "1 1:3 !\"#$%&'()*+,-./0123456789:;<=>?"}},
      {"empty verses and a byte-order mark",
       {"\xEF\xBB\xBFGen 1:1", "Gen 1:2 x", "Gen 1:3\r"},
       {"1 1:1 ", "1 1:2 x", "1 1:3 "}},
      {"the longest word",
       {"Ex 1:1 " + std::string(kMaxWordLength, 'w')},
       {"2 1:1 " + std::string(kMaxWordLength, 'w')}},
  };
  // 255 chapters, the last with 255 verses.
  Case many{"255 chapters and 255 verses", {}, {}};
  // 254 chapters of one verse and a last one of 255, the highest numbers a byte can hold. Digits
  // are separators, so "w7" is the word "w" and a "7"; the vocabulary has one word, and the digit
  // tells neighbouring verses of the last chapter apart.
  for (int c = 1; c <= 255; ++c) {
    for (int v = 1; v <= (c == 255 ? 255 : 1); ++v) {
      many.lines.push_back("Job " + std::to_string(c) + ":" + std::to_string(v) + " w" +
                           std::to_string(v % 10));
      many.verses.push_back("18 " + std::to_string(c) + ":" + std::to_string(v) + " w" +
                            std::to_string(v % 10));
    }
  }
  cases.push_back(many);
  // As many words as can be numbered, the last of them in the vocabulary's
  // order with a capital (case code 3).
  Case most{"16383 words, the last capitalised", {}, {}};
  // 100 words a verse, 200 token bytes, gives 164 verses for 16383 words, the last with 83.
  for (int v = 0; v * 100 < static_cast<int>(kMaxBuiltWords); ++v) {
    std::string text;
    for (int i = v * 100; i < std::min<int>((v + 1) * 100, kMaxBuiltWords); ++i) {
      // "zz" sorts behind the words in x and so gets the last number, 16382. With code 3 its token
      // is 0xC000 + 0x3FFE = 0xFFFE, one below the verse end token, which makes it the closest a
      // word can come to being read as an end.
      std::string w = i == static_cast<int>(kMaxBuiltWords) - 1 ? "Zz" : "x";
      for (int n = i; n; n /= 26) w.push_back(static_cast<char>('a' + n % 26));
      text += w;
      text += ' ';
    }
    text.pop_back();
    most.lines.push_back("Gen 1:" + std::to_string(v + 1) + " " + text);
    // Spaces are not stored, so the words of a decoded verse run together; the expected text drops
    // them as well.
    std::string flat = text;
    flat.erase(std::remove(flat.begin(), flat.end(), ' '), flat.end());
    most.verses.push_back("1 1:" + std::to_string(v + 1) + " " + flat);
  }
  cases.push_back(most);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    std::string error;
    ASSERT_TRUE(buildIndexFromLines(c.lines, ".", error)) << error;
    // A data set the reader cannot accept ends in a fatal error. The trap turns that into a
    // message, so the case fails by name and the other cases still run.
    testing::FatalTrap trap;
    std::vector<std::string> verses;
    const std::string fatal = trap.fatalMessage([&] {
      Concordance con;
      con.startUp();
      for (int book = 1; book <= kBookTableSize; ++book) {
        for (int chapter = 1; chapter <= 255; ++chapter) {
          // The counters are int because a std::uint8_t could never exceed 255 and the loop would
          // not end.
          for (int verse = 1; verse <= 255; ++verse) {
            VerseRef ref{static_cast<std::uint8_t>(book), static_cast<std::uint8_t>(chapter),
                         static_cast<std::uint8_t>(verse)};
            const std::uint8_t* p = con.text().readVerse(ref, VerseCheck::checked);
            // The builder refuses gaps, so the first verse not found ends the chapter.
            if (p == nullptr) break;
            std::string text =
                std::to_string(book) + " " + std::to_string(chapter) + ":" + std::to_string(verse) + " ";
            std::string separators;
            int code = 0;
            while (WordRecord* w = con.text().nextWord(p, separators, code)) {
              text += separators;
              separators.clear();
              // Puts the capitals back from the case code, as the vocabulary holds small letters.
              appendWordText(*w, code, text);
            }
            verses.push_back(text + separators);
          }
          // Looks ahead to verse 1 of the next chapter to see whether the book goes on. For
          // chapter 255 the cast wraps 256 to 0, so the test for 255 has to come first and keeps
          // that reference from being read.
          VerseRef next{static_cast<std::uint8_t>(book), static_cast<std::uint8_t>(chapter + 1), 1};
          if (chapter == 255 || con.text().readVerse(next, VerseCheck::checked) == nullptr) break;
        }
      }
    });
    EXPECT_EQ(fatal, "");
    EXPECT_EQ(verses, c.verses);
  }
}

#ifdef TOLVAR_INDEX_PROGRAM
// Runs a shell command and returns its output, error messages included. In a pipeline the
// redirection and the exit status are those of the last command, so the program under test must
// come last. status is as pclose gives it: 0 for success.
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
  // "-" as the input file stands for standard input, which messages call (stdin).
  run(program + " build - data < good.txt", status);
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(readFile("data/bible.ind").empty());
  std::string out = run(program + " build bad.txt data2", status);
  EXPECT_NE(status, 0);
  EXPECT_NE(out.find("bad.txt: line 2: verse Gen 1:9 out of order"), std::string::npos) << out;
  EXPECT_FALSE(std::filesystem::exists("data2"));
  run(program + " frobnicate", status);
  EXPECT_NE(status, 0);
}

// /dev/zero never ends, so the program has to stop at the first bad byte instead of reading the
// whole input first. In the last case the byte-order mark is not counted: "Gen 1:1 caf" is 11
// characters, so 0xC3 is in column 12.
TEST(IndexerProgram, InputsWithoutLineEndsGiveAClearError) {
  TempFolder folder;
  const std::string program = TOLVAR_INDEX_PROGRAM;
  struct Case {
    std::string command;
    std::string message;
  } cases[] = {
      {program + " build /dev/zero data", "/dev/zero: line 1, column 1: control character 0x00"},
      // Ten million bytes on standard input and no line feed.
      {"head -c 10000000 /dev/zero | tr '\\0' a | " + program + " build - data",
       "(stdin): line 1 is longer than 65536 bytes"},
      {"printf 'Gen 1:1 a\\rGen 1:2 b\\r' | " + program + " build - data", "CR-only line ends"},
      {"printf '\\357\\273\\277Gen 1:1 caf\\303\\251' | " + program + " build - data",
       "line 1, column 12: character 0xC3 cannot be stored (only ASCII letters form words"},
  };
  for (const Case& c : cases) {
    int status = -1;
    const std::string out = run(c.command, status);
    EXPECT_NE(status, 0) << c.command;
    EXPECT_NE(out.find(c.message), std::string::npos) << c.command << ": " << out;
    EXPECT_FALSE(std::filesystem::exists("data")) << c.command;
  }
}
#endif

}  // namespace
}  // namespace tolvar
