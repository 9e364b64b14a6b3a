// Verse references: order, book tables, formatting, parsing typed references
// (and what the help text and the manual say of them), and the command line
// of the main program.
#include "core/verse_ref.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <string_view>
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

// What the help topic "Reference Input" (help/texts/help.txt) or the
// manual's "Typing a verse" (docs/manual.txt) says, its lines run together:
// each line's leading spaces (and a help row's "|") and its end become one
// space; the spaces inside a line stay as they are.
enum class Document { help, manual };

std::string documentText(Document document) {
  const bool help = document == Document::help;
  std::ifstream in(help ? TOLVAR_HELP_SOURCE : TOLVAR_MANUAL, std::ios::binary);
  const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string_view start = help ? "%topic Reference Input\n" : "\nTyping a verse\n";
  const std::string_view end = help ? "\n%topic " : "\n4. Searching\n";
  const std::size_t from = whole.find(start);
  if (from == std::string::npos) return "";
  const std::size_t first = from + start.size();
  const std::size_t to = whole.find(end, first);
  const std::string part = whole.substr(first, to == std::string::npos ? to : to - first);
  std::string text;
  std::size_t at = 0;
  while (at < part.size()) {
    std::size_t lineEnd = part.find('\n', at);
    if (lineEnd == std::string::npos) lineEnd = part.size();
    std::string_view line(part.data() + at, lineEnd - at);
    if (help && !line.empty() && line.front() == '|') line.remove_prefix(1);
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
    if (!line.empty()) {
      if (!text.empty()) text += ' ';
      text += line;
    }
    at = lineEnd + 1;
  }
  return text;
}

// The names of a list as a sentence writes it: "A, B and C", "A, B or C".
std::vector<std::string> listed(std::string list) {
  for (const std::string_view last : {" and ", " or "}) {
    const std::size_t at = list.rfind(last);
    if (at != std::string::npos) list.replace(at, last.size(), ", ");
  }
  std::vector<std::string> names;
  for (std::size_t at = 0; at <= list.size();) {
    std::size_t comma = list.find(", ", at);
    if (comma == std::string::npos) comma = list.size();
    names.push_back(list.substr(at, comma - at));
    at = comma + 2;
  }
  return names;
}

// Every reference that the help text and the manual give as an example, as
// they write it, is read as they say: taken and naming that verse, or
// refused with the message they name.
TEST(VerseRef, TheReferencesTheHelpAndTheManualShowAreReadAsTheySay) {
  constexpr unsigned kHelp = 1, kManual = 2;
  const struct {
    const char* text;
    unsigned in;  // the documents that give it
    ReferenceParse result;
    VerseRef ref;
  } cases[] = {
      {"Gen 1:1", kHelp | kManual, ReferenceParse::ok, {1, 1, 1}},
      {"gen 1 1", kHelp | kManual, ReferenceParse::ok, {1, 1, 1}},
      {"Jn 3v16", kHelp | kManual, ReferenceParse::ok, {43, 3, 16}},
      {"Ps 23", kHelp | kManual, ReferenceParse::ok, {19, 23, 1}},
      {"1 Cor 13:4", kHelp | kManual, ReferenceParse::ok, {46, 13, 4}},
      {"1Co 13:4", kManual, ReferenceParse::ok, {46, 13, 4}},
      {"Ps 23:", kManual, ReferenceParse::ok, {19, 23, 1}},
      {"1 John 1:9", kManual, ReferenceParse::ok, {62, 1, 9}},
      {"Jn 3:16-18", kManual, ReferenceParse::ok, {43, 3, 16}},
      {"Ps 119:255", kManual, ReferenceParse::ok, {19, 119, 255}},
      {"Gen 255:1", kManual, ReferenceParse::ok, {1, 255, 1}},
      {"Psalm 23", kManual, ReferenceParse::ok, {19, 23, 1}},
      {"Genesis 1:1", kManual, ReferenceParse::unknownBook, {}},
      {"Xyz 1:1", kManual, ReferenceParse::unknownBook, {}},
      {"(Gen)", kManual, ReferenceParse::invalidFormat, {}},
      {"Gen  1:1", kManual, ReferenceParse::invalidFormat, {}},
      {"Gen 0:1", kManual, ReferenceParse::invalidFormat, {}},
      {"Ps 1:256", kManual, ReferenceParse::invalidFormat, {}},
      {"Gen a:1", kManual, ReferenceParse::invalidFormat, {}},
      {"Gen 1:x", kManual, ReferenceParse::invalidFormat, {}},
      {"Gen 1V1", kManual, ReferenceParse::invalidFormat, {}},
      {"(1 Cor)", kManual, ReferenceParse::invalidFormat, {}},
  };
  const std::string help = documentText(Document::help);
  const std::string manual = documentText(Document::manual);
  ASSERT_FALSE(help.empty()) << "no topic Reference Input in " << TOLVAR_HELP_SOURCE;
  ASSERT_FALSE(manual.empty()) << "no Typing a verse in " << TOLVAR_MANUAL;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Written in brackets where the brackets tell it from a longer one.
    const std::string shown = c.text;
    std::string typed = shown;
    if (typed.front() == '(') typed = typed.substr(1, typed.size() - 2);
    EXPECT_EQ((c.in & kHelp) != 0, help.find(shown) != std::string::npos) << help;
    EXPECT_EQ((c.in & kManual) != 0, manual.find(shown) != std::string::npos) << manual;
    VerseRef ref{7, 7, 7};
    EXPECT_EQ(parseReference(typed, ref), c.result);
    if (c.result == ReferenceParse::ok) {
      EXPECT_EQ(ref, c.ref);
    }
  }
}

// The full names that the help text and the manual list are exactly those of
// the book table that the prompt takes, and the common abbreviations they
// give each name their book.
TEST(VerseRef, TheFullNamesAndAbbreviationsTheDocumentsListAreTaken) {
  const std::string help = documentText(Document::help);
  const std::string manual = documentText(Document::manual);
  const std::string fullNames =
      "Job, Ruth, Ezra, Psalms, Joel, Amos, Jonah, Mark, Luke, John, Acts, Titus, 1 John, 2 John, 3 John and "
      "Jude";
  EXPECT_NE(help.find(fullNames), std::string::npos) << help;
  EXPECT_NE(manual.find(fullNames), std::string::npos) << manual;
  const std::vector<std::string> names = listed(fullNames);
  const std::set<std::string> taken(names.begin(), names.end());
  ASSERT_EQ(taken.size(), 16u);
  for (int book = 1; book <= kBookTableSize; ++book) {
    const std::string name = bookName(book);
    VerseRef ref{};
    const bool read = parseReference(name + " 1:1", ref) == ReferenceParse::ok && ref.book == book;
    EXPECT_EQ(read, taken.count(name) == 1) << name;
  }

  const std::map<std::string, int> books = {
      {"Gn", 1},  {"Dt", 5},   {"Ps", 19}, {"Prv", 20}, {"Is", 23},   {"Mt", 40},   {"Matt", 40}, {"Mk", 41},
      {"Lk", 42}, {"Jhn", 43}, {"Ac", 44}, {"Ro", 45},  {"1Cor", 46}, {"Phil", 50}, {"Jas", 59},  {"Rv", 66}};
  const struct {
    const std::string& text;
    const char* list;
  } abbreviations[] = {
      {help, "Ps, Mt, Matt, 1Cor or Jas"},
      {manual, "Gn, Dt, Ps, Prv, Is, Mt, Matt, Mk, Lk, Jhn, Ac, Ro, 1Cor, Phil, Jas and Rv"},
  };
  for (const auto& a : abbreviations) {
    SCOPED_TRACE(a.list);
    EXPECT_NE(a.text.find(a.list), std::string::npos) << a.text;
    for (const std::string& abbreviation : listed(a.list)) {
      ASSERT_EQ(books.count(abbreviation), 1u) << abbreviation;
      VerseRef ref{};
      EXPECT_EQ(parseReference(abbreviation + " 2:3", ref), ReferenceParse::ok) << abbreviation;
      EXPECT_EQ(ref, (VerseRef{static_cast<std::uint8_t>(books.at(abbreviation)), 2, 3})) << abbreviation;
      // Not one of the table's: the documents name it as a common one.
      EXPECT_EQ(bookByAbbreviation(abbreviation), 0) << abbreviation;
    }
  }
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
