// The conversion of diatheke's World English Bible into verse lines, on a
// small sample typed here in diatheke's internal format: headings, markup,
// the character map, an unmapped character, the order of the verses; and
// tolvar-web-verses run as a program.
#include "tools/webtext/web_verses.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fixtures/fixtures.h"

namespace tolvar::testing {
namespace {

struct Converted {
  std::vector<std::string> lines;
  std::string error;
  bool ok = false;
  WebConversionReport report;
};

Converted convert(const std::vector<std::string>& input) {
  WebVerseConverter converter;
  Converted c;
  c.ok = true;
  for (const std::string& line : input) {
    if (!converter.addLine(line, c.lines, c.error)) {
      c.ok = false;
      break;
    }
  }
  if (c.ok) c.ok = converter.finish(c.lines, c.error);
  c.report = converter.report();
  return c;
}

// A book's start with its heading, footnotes with and without text, word
// elements, poetry lines, a title and a speaker inside verses, every group
// of the character map, an unmapped character, empty verses, a book the
// data set lacks, the end of the last book with the glossary after it, and
// diatheke's closing line.
const std::vector<std::string> kSample = {
    "<title type=\"main\">The First Book</title> <div sID=\"d1\" type=\"x-p\"/>Genesis 1:1: "
    "<w savlm=\"strong:H7225\">In</w> the <w>start</w>,<note placement=\"foot\">1:1 Or "
    "\xE2\x80\x9Chead\xE2\x80\x9D."
    "</note>God<note placement=\"foot\" swordFootnote=\"1\"></note>made "
    "\xE2\x80\x9C"
    "all\xE2\x80\x9D \xE2\x80\x98things\xE2\x80\x99\xE2\x80\x94"
    "even stars\xE2\x80\xA6 "
    "\xC2\xB6 na\xC3\xAFve \xC3\x86sop\xE2\x80\x99s caf\xC3\xA9 \xC5\x92uvre \xC5\x81\xC3\xB3"
    "d\xC5\xBA "
    "[kept] {too} `tick' 1\xE2\x80\x93"
    "3\xC2\xA0"
    "days \xE2\x91\xA0 done.",
    "Genesis 1:2: ",
    "<title type=\"x-section\">The Second Part</title> Genesis 1:3: <lg sID=\"a\"/><l level=\"1\" "
    "sID=\"b\"/>Line one"
    "<l eID=\"b\" level=\"1\"/><l level=\"2\" sID=\"c\"/>line two &amp; &#8220;three&#x201D;<title "
    "type=\"x-psalm\">A "
    "Heading Inside</title>end<note placement=\"foot\"></note>.",
    "<title type=\"x-section\">The Second Part</title> Genesis 1:4: <speaker>Beloved</speaker> The last "
    "<q>words</q>.",
    "<title type=\"x-section\">The Second Part</title> Genesis 1:5:",
    "Genesis 2:1: A new chapter.",
    "Tobit 1:1: Words of a book the data set lacks.",
    "Tobit 1:2: More of them.",
    "Matthew 1:1: The end.  <chapter eID=\"Matt.1\"/><div canonical=\"true\" eID=\"g9\" osisID=\"Matt\" "
    "type=\"book\"/> "
    "<div sID=\"g10\" type=\"glossary\"/> Glossary words",
    "(engWEB2015eb)",
};

TEST(WebVerses, ConvertsTheSampleIntoVerseLines) {
  const Converted c = convert(kSample);
  ASSERT_TRUE(c.ok) << c.error;
  const std::vector<std::string> expected = {
      "Gen 1:1 In the start, God made \"all\" 'things'--even stars... naive AEsop's cafe OEuvre Lodz (kept) "
      "(too) "
      "'tick' 1-3 days done.",
      "Gen 1:2",
      "Gen 1:3 Line one line two & \"three\" end.",
      "Gen 1:4 The last words.",
      "Gen 2:1 A new chapter.",
      "Mat 1:1 The end.",
  };
  EXPECT_EQ(c.lines, expected);

  const WebConversionReport& r = c.report;
  EXPECT_EQ(r.lines, 6);
  EXPECT_EQ(r.books, 2);
  EXPECT_EQ(r.words, 33);
  EXPECT_EQ(r.emptyRefs, std::vector<std::string>{"Gen 1:2"});
  EXPECT_EQ(r.droppedRefs, std::vector<std::string>{"Gen 1:5"});
  EXPECT_EQ(r.notes, 3);
  // The main title, the section title once (diatheke repeats it before the
  // verses after it), the title and the speaker inside verses.
  EXPECT_EQ(r.headings, 4);
  EXPECT_EQ(r.cutAfterBook, 1);
  EXPECT_EQ(r.skippedBooks, (std::map<std::string, int>{{"Tobit", 2}}));
  const std::map<char32_t, int> mapped = {
      {'[', 1},    {']', 1},    {'`', 1},    {'{', 1},    {'}', 1},    {0xA0, 1},   {0xB6, 1},
      {0xC6, 1},   {0xE9, 1},   {0xEF, 1},   {0xF3, 1},   {0x141, 1},  {0x152, 1},  {0x17A, 1},
      {0x2013, 1}, {0x2014, 1}, {0x2018, 1}, {0x2019, 2}, {0x201C, 2}, {0x201D, 2}, {0x2026, 1},
  };
  EXPECT_EQ(r.mapped, mapped);
  EXPECT_EQ(r.unmapped, (std::map<char32_t, int>{{0x2460, 1}}));
  const std::string text = describeReport(r);
  EXPECT_NE(text.find("characters not mapped, left out: U+2460 (1)"), std::string::npos) << text;
  EXPECT_NE(text.find("U+2014 \xE2\x80\x94 as --: 1"), std::string::npos) << text;
  EXPECT_NE(text.find("U+00B6 \xC2\xB6 left out: 1"), std::string::npos) << text;
}

// Whatever the map gives is stored by the builder as it is, and what the
// builder stores as it is never goes through the map.
TEST(WebVerses, TheMapGivesOnlyStorableAscii) {
  const auto storable = [](char c) {
    return c == ' ' || (c >= '!' && c <= '?') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  };
  constexpr char32_t kLastCodePoint = 0x10FFFF;
  int entries = 0;
  for (char32_t c = 0; c <= kLastCodePoint; ++c) {
    const char* ascii = asciiFor(c);
    if (c < 0x80 && storable(static_cast<char>(c))) {
      EXPECT_EQ(ascii, nullptr) << "U+" << std::hex << static_cast<unsigned>(c);
      continue;
    }
    if (!ascii) continue;
    ++entries;
    for (const char* a = ascii; *a; ++a)
      EXPECT_TRUE(storable(*a)) << "U+" << std::hex << static_cast<unsigned>(c);
  }
  EXPECT_GT(entries, 200);
  EXPECT_EQ(asciiFor('@'), nullptr);
  EXPECT_EQ(asciiFor(0x05D0), nullptr);  // Hebrew alef
}

TEST(WebVerses, KeepsTheNumbersOfTheVersesAndRefusesDisorder) {
  struct Case {
    const char* what;
    std::vector<std::string> input;
    std::vector<std::string> lines;  // expected, when error is empty
    std::string error;               // a part of the expected message
  };
  const Case cases[] = {
      {"a verse missing inside a chapter is written empty",
       {"Genesis 1:1: One.", "Genesis 1:3: Three."},
       {"Gen 1:1 One.", "Gen 1:2", "Gen 1:3 Three."},
       ""},
      {"a chapter missing keeps an empty first verse",
       {"Genesis 1:1: One.", "Genesis 3:2: Two."},
       {"Gen 1:1 One.", "Gen 2:1", "Gen 3:1", "Gen 3:2 Two."},
       ""},
      {"a chapter without text keeps its first verse",
       {"Genesis 1:1: One.", "Genesis 2:1: ", "Genesis 2:2: ", "Genesis 3:1: Three."},
       {"Gen 1:1 One.", "Gen 2:1", "Gen 3:1 Three."},
       ""},
      {"a book may start late and others may be missing",
       {"Exodus 2:2: Late.", "Revelation of John 1:1: Last."},
       {"Ex 1:1", "Ex 2:1", "Ex 2:2 Late.", "Rev 1:1 Last."},
       ""},
      {"a verse that goes on over lines", {"Genesis 1:1: One", "and more."}, {"Gen 1:1 One and more."}, ""},
      {"a verse repeated",
       {"Genesis 1:1: One.", "Genesis 1:1: One."},
       {},
       "line 2: Genesis 1:1: verse out of order"},
      {"a verse going back",
       {"Genesis 1:1: One.", "Genesis 2:1: Two.", "Genesis 1:2: Back."},
       {},
       "line 3: Genesis 1:2: verse out of order (after 2:1)"},
      {"a book going back",
       {"Exodus 1:1: Two.", "Genesis 1:1: One."},
       {},
       "line 2: Genesis 1:1: book out of order"},
      {"a verse number too big", {"Genesis 1:256: Big."}, {}, "out of range"},
      {"no verse of the 66 books", {"Tobit 1:1: Apart.", "(engWEB2015eb)"}, {}, "no verse of the 66 books"},
      {"no verse at all", {"diatheke: module not found"}, {}, "no verse of the 66 books"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const Converted c = convert(k.input);
    if (k.error.empty()) {
      ASSERT_TRUE(c.ok) << c.error;
      EXPECT_EQ(c.lines, k.lines);
    } else {
      EXPECT_FALSE(c.ok);
      EXPECT_NE(c.error.find(k.error), std::string::npos) << c.error;
    }
  }
}

TEST(WebVerses, TheProgramWritesTheLinesAndTheReport) {
  TempFolder folder;
  std::string input;
  for (const std::string& line : kSample) input += line + "\n";
  writeFile(folder.file("in.txt"), input);
  const ProgramRun run =
      runProgram({TOLVAR_WEB_VERSES_PROGRAM}, folder.path(), {.input = folder.file("in.txt")});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(
      run.out.substr(0, run.out.find('\n')),
      "Gen 1:1 In the start, God made \"all\" 'things'--even stars... naive AEsop's cafe OEuvre Lodz (kept) "
      "(too) 'tick' 1-3 days done.");
  EXPECT_NE(run.err.find("6 verses in 2 books, 33 words"), std::string::npos) << run.err;

  // A full disk loses nothing silently.
  const ProgramRun full = runProgram({TOLVAR_WEB_VERSES_PROGRAM}, folder.path(),
                                     {.input = folder.file("in.txt"), .output = "/dev/full"});
  EXPECT_EQ(full.status, 1);
  EXPECT_NE(full.err.find("cannot write the verses"), std::string::npos) << full.err;

  writeFile(folder.file("bad.txt"), std::string("Genesis 2:1: Two.\nGenesis 1:1: One.\n"));
  const ProgramRun bad =
      runProgram({TOLVAR_WEB_VERSES_PROGRAM}, folder.path(), {.input = folder.file("bad.txt")});
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("tolvar-web-verses: line 2: Genesis 1:1: verse out of order"), std::string::npos)
      << bad.err;
}

}  // namespace
}  // namespace tolvar::testing
