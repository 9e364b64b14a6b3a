// Verse references: order, book tables, formatting, parsing typed references,
// and the command line of the main program.
#include "core/verse_ref.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "core/startup.h"

namespace tolvar {
namespace {

TEST(VerseRef, LessComparesBookThenChapterThenVerse) {
  EXPECT_TRUE(less({1, 2, 3}, {1, 2, 4}));
  EXPECT_FALSE(less({2, 1, 1}, {1, 255, 255}));
  EXPECT_TRUE(less({1, 255, 255}, {2, 1, 1}));
  EXPECT_FALSE(less({5, 6, 7}, {5, 6, 7}));
  EXPECT_TRUE(less({0, 0, 0}, firstVerse));
  EXPECT_TRUE(less(lastVerse, noVerse));
  EXPECT_TRUE(equal({3, 4, 5}, {3, 4, 5}));
  EXPECT_TRUE(notEqual({3, 4, 5}, {3, 5, 4}));
  VerseRef r;
  set(r, 9, 8, 7);
  VerseRef c;
  copy(c, r);
  EXPECT_EQ(c, (VerseRef{9, 8, 7}));
}

TEST(VerseRef, BookTables) {
  EXPECT_STREQ(bookNames[0], "zzz");
  EXPECT_STREQ(bookNames[1], "Genesis");
  EXPECT_STREQ(bookNames[22], "Song of Solomon");
  EXPECT_STREQ(bookNames[66], "Revelation");
  EXPECT_STREQ(bookAbbreviations[0], "Gen");
  EXPECT_STREQ(bookAbbreviations[65], "Rev");
  EXPECT_STREQ(bookAbbreviations[66], "zzz");
  for (int i = 0; i < kBookTableSize; ++i) {
    EXPECT_LE(std::strlen(bookAbbreviations[i]), kMaxAbbreviationLength);
    // Every abbreviation finds its own book (none is shadowed by an earlier one).
    EXPECT_EQ(bookByAbbreviation(bookAbbreviations[i]), i + 1) << bookAbbreviations[i];
  }
  EXPECT_STREQ(bookName(67), "zzz");
}

TEST(VerseRef, BookByAbbreviation) {
  struct Case {
    const char* text;
    int book;
  } cases[] = {
      {"JUD", 7}, {"Jude", 65}, {"jude", 65}, {"Jn", 43}, {"zzz", 0},     {"ZZZ", 0},
      {"gen", 1}, {"GEN", 1},   {"1sam", 9},  {"", 0},    {"Genesis", 0}, {"Ge", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(bookByAbbreviation(c.text), c.book) << c.text;
}

TEST(VerseRef, FormatReference) {
  EXPECT_STREQ(formatReference({1, 1, 1}, ReferenceForm::full), "Genesis 1:1 ");
  EXPECT_STREQ(formatReference({22, 8, 14}, ReferenceForm::full), "Song of Solomon 8:14 ");
  EXPECT_STREQ(formatReference({43, 3, 16}, ReferenceForm::chapterAndVerse), "3:16:");
  EXPECT_STREQ(formatReference({43, 3, 16}, ReferenceForm::verseOnly), "16:");
  EXPECT_STREQ(formatReference({52, 255, 255}, ReferenceForm::full), "1 Thessalonians 255:255 ");
  // The buffer belongs to the routine: the next call overwrites it.
  const char* first = formatReference({1, 2, 3}, ReferenceForm::verseOnly);
  formatReference({1, 2, 9}, ReferenceForm::verseOnly);
  EXPECT_STREQ(first, "9:");
}

TEST(VerseRef, ParseReference) {
  struct Case {
    const char* text;
    ReferenceParse result;
    VerseRef ref;
  } cases[] = {
      {"Gen 1:1", ReferenceParse::ok, {1, 1, 1}},
      {"gen 1 1", ReferenceParse::ok, {1, 1, 1}},
      {"Jn 3v16", ReferenceParse::ok, {43, 3, 16}},
      {"   1Co 13:4", ReferenceParse::ok, {46, 13, 4}},
      {"Psa 119:255", ReferenceParse::ok, {19, 119, 255}},
      {"Psa 1:256", ReferenceParse::invalidFormat, {}},  // no longer taken modulo 256
      {"Psa 119:300", ReferenceParse::invalidFormat, {}},
      {"Jn 259:1", ReferenceParse::invalidFormat, {}},
      {"Psa 1:-1", ReferenceParse::invalidFormat, {}},  // a sign is read, a negative number refused
      {"Psa 1:+2", ReferenceParse::ok, {19, 1, 2}},
      {"Rev 2:3x", ReferenceParse::ok, {66, 2, 3}},  // the number stops at x
      {"Genesis 1:1", ReferenceParse::unknownBook, {}},
      {"Xyz 1:1", ReferenceParse::unknownBook, {}},
      // A chapter alone is its first verse.
      {"Gen 3", ReferenceParse::ok, {1, 3, 1}},
      {"Gen 3 ", ReferenceParse::ok, {1, 3, 1}},
      {"Gen 1:", ReferenceParse::ok, {1, 1, 1}},
      {"Ps 23", ReferenceParse::ok, {19, 23, 1}},
      {"1 Cor 13", ReferenceParse::ok, {46, 13, 1}},
      {"Genesis 1", ReferenceParse::unknownBook, {}},
      // Common abbreviations the table lacks, a number written apart.
      {"Phm 1:3", ReferenceParse::ok, {57, 1, 3}},
      {"ob 1:4", ReferenceParse::ok, {31, 1, 4}},
      {"JAS 2:1", ReferenceParse::ok, {59, 2, 1}},
      {"Matt 5:3", ReferenceParse::ok, {40, 5, 3}},
      {"1Thess 4:16", ReferenceParse::ok, {52, 4, 16}},
      {"1 Sam 3:4", ReferenceParse::ok, {9, 3, 4}},
      {"2 Ki 2:11", ReferenceParse::ok, {12, 2, 11}},
      {"3 John 1:4", ReferenceParse::ok, {64, 1, 4}},
      {"1 Xyz 1:1", ReferenceParse::unknownBook, {}},
      {"1 Cor", ReferenceParse::invalidFormat, {}},
      {"Gen  3:16", ReferenceParse::invalidFormat, {}},  // two spaces: empty chapter
      {"Gen", ReferenceParse::invalidFormat, {}},
      {"", ReferenceParse::invalidFormat, {}},
      {"Gen 12345:1", ReferenceParse::invalidFormat, {}},  // chapter part over four characters
      {"Gen 0:1", ReferenceParse::invalidFormat, {}},
      {"Gen a:1", ReferenceParse::invalidFormat, {}},
      {"Gen a", ReferenceParse::invalidFormat, {}},
      {"Gen 1V1", ReferenceParse::invalidFormat, {}},  // only a lower-case v separates
      {"Gen 1:x", ReferenceParse::invalidFormat, {}},
  };
  for (const Case& c : cases) {
    VerseRef ref{7, 7, 7};
    EXPECT_EQ(parseReference(c.text, ref), c.result) << c.text;
    if (c.result == ReferenceParse::ok) {
      EXPECT_EQ(ref, c.ref) << c.text;
    } else {
      EXPECT_EQ(ref, (VerseRef{7, 7, 7})) << c.text << ": unchanged on failure";
    }
  }
}

// The common abbreviations only add names: every table abbreviation still
// names its own book, in any letter case, and no common one shadows it.
TEST(VerseRef, CommonAbbreviationsKeepTheTable) {
  for (int book = 1; book <= kBookTableSize; ++book) {
    const std::string abbreviation = bookAbbreviations[book - 1];
    std::string upper = abbreviation;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(bookByCommonAbbreviation(abbreviation), book) << abbreviation;
    EXPECT_EQ(bookByCommonAbbreviation(upper), book) << upper;
    EXPECT_EQ(bookByAbbreviation(upper), book) << upper;
  }
  EXPECT_EQ(bookByCommonAbbreviation("Jud"), 7);  // Judges, as in the table
  EXPECT_EQ(bookByCommonAbbreviation("zzz"), 0);
  EXPECT_EQ(bookByCommonAbbreviation(""), 0);
  EXPECT_EQ(bookByAbbreviation("Ps"), 0);  // the table itself is unchanged
}

StartupSettings parse(std::vector<const char*> args) {
  args.insert(args.begin(), "tolvar");
  return parseCommandLine(static_cast<int>(args.size()), args.data());
}

TEST(Startup, CommandLine) {
  using enum InfoOption;
  struct Case {
    std::vector<const char*> args;
    std::string extension;
    std::uint16_t kib;
    InfoOption info = none;
  } cases[] = {
      {{}, ".DOC", 60},
      {{"-Exyz", "-s"}, ".xyz", 10},
      {{"-s", "-Exyz"}, ".xyz", 10},
      {{"-Eab"}, ".ab", 60},
      {{"-E"}, ".", 60},
      {{"-etxtlong"}, ".txt", 60},
      {{"-Eone", "-eTwo"}, ".Two", 60},
      {{"-S", "-x", "s", "Exyz"}, ".DOC", 60},
      // --help and --version anywhere, the first one counting; the other
      // arguments keep their meaning, and nothing else is taken for them.
      {{"--help"}, ".DOC", 60, help},
      {{"-s", "--version", "-Etxt", "--help"}, ".txt", 10, version},
      {{"-E--help"}, ".--h", 60},
      {{"--helpme", "-help", "--Version", "help"}, ".DOC", 60},
  };
  for (const Case& c : cases) {
    StartupSettings s = parse(c.args);
    EXPECT_EQ(s.editorExtension, c.extension);
    EXPECT_EQ(s.editorBufferKiB, c.kib);
    EXPECT_EQ(s.info, c.info) << (c.args.empty() ? "" : c.args[0]);
  }
  EXPECT_EQ(parse({"-s"}).editorBufferBytes(), 10240u);
  EXPECT_EQ(parse({}).editorBufferBytes(), 61440u);
}

}  // namespace
}  // namespace tolvar
