// Verse references: order, book tables, abbreviations, formatting, parsing.
#include "core/verse_ref.h"

#include <climits>
#include <cstdio>
#include <string>

namespace tolvar {

// Holds the book tables and the operations on verse references: comparing them, printing them and
// reading them from typed text. Books are numbered from 1, and both lookup directions rest on that
// numbering: bookName turns a number into a full name, while the abbreviation lookups turn text
// into a number, with 0 for no match. parseReference cuts typed text into book, chapter and verse,
// checks the numbers, and fills the caller's reference only when all parts are good.
// formatReference goes the other way, through one static buffer that its calls share, so its
// result must be used or copied before the next call; verseName returns such a copy.
void set(VerseRef& ref, std::uint8_t book, std::uint8_t chapter, std::uint8_t verse) {
  ref.book = book;
  ref.chapter = chapter;
  ref.verse = verse;
}

void copy(VerseRef& destination, const VerseRef& source) { destination = source; }

bool equal(const VerseRef& a, const VerseRef& b) {
  return a.book == b.book && a.chapter == b.chapter && a.verse == b.verse;
}

bool notEqual(const VerseRef& a, const VerseRef& b) { return !equal(a, b); }

// Compares book first, then chapter, then verse; a later field counts only when the earlier ones
// are equal. So 1 2:1 comes after 1 1:31 although its verse is smaller, and a reference is never
// less than itself, as sorting requires.
bool less(const VerseRef& a, const VerseRef& b) {
  if (a.book != b.book) return a.book < b.book;
  if (a.chapter != b.chapter) return a.chapter < b.chapter;
  return a.verse < b.verse;
}

// Indexed directly by book number: entry 0 is the "zzz" placeholder, so Genesis is 1 and
// Revelation 66. The order must match bookAbbreviations, which is shifted by one.
const char* const bookNames[kBookTableSize + 1] = {
    "zzz",        "Genesis",      "Exodus",       "Leviticus",    "Numbers",         "Deuteronomy",
    "Joshua",     "Judges",       "Ruth",         "1 Samuel",     "2 Samuel",        "1 Kings",
    "2 Kings",    "1 Chronicles", "2 Chronicles", "Ezra",         "Nehemiah",        "Esther",
    "Job",        "Psalms",       "Proverbs",     "Ecclesiastes", "Song of Solomon", "Isaiah",
    "Jeremiah",   "Lamentations", "Ezekiel",      "Daniel",       "Hosea",           "Joel",
    "Amos",       "Obadiah",      "Jonah",        "Micah",        "Nahum",           "Habakkuk",
    "Zephaniah",  "Haggai",       "Zechariah",    "Malachi",      "Matthew",         "Mark",
    "Luke",       "John",         "Acts",         "Romans",       "1 Corinthians",   "2 Corinthians",
    "Galatians",  "Ephesians",    "Philippians",  "Colossians",   "1 Thessalonians", "2 Thessalonians",
    "1 Timothy",  "2 Timothy",    "Titus",        "Philemon",     "Hebrews",         "James",
    "1 Peter",    "2 Peter",      "1 John",       "2 John",       "3 John",          "Jude",
    "Revelation",
};

// Starts at 0, so book n stands at n - 1 ("Gen" at 0, "Rev" at 65). The closing "zzz" is the end
// mark that bookByAbbreviation stops at, and must stay last.
const char* const bookAbbreviations[kBookTableSize + 1] = {
    "Gen", "Ex",   "Lev", "Num", "Deu", "Jos",  "Jud", "Ru",   "1Sam", "2Sam", "1Ki", "2Ki", "1Chr", "2Chr",
    "Ezr", "Neh",  "Est", "Job", "Psa", "Prov", "Ecc", "Song", "Isa",  "Jer",  "Lam", "Eze", "Dan",  "Hos",
    "Joe", "Amos", "Oba", "Jon", "Mic", "Nah",  "Hab", "Zep",  "Hag",  "Zec",  "Mal", "Mat", "Mar",  "Lu",
    "Jn",  "Acts", "Rom", "1Co", "2Co", "Gal",  "Eph", "Php",  "Col",  "1Th",  "2Th", "1Ti", "2Ti",  "Tit",
    "Phl", "Heb",  "Jam", "1Pe", "2Pe", "1Jn",  "2Jn", "3Jn",  "Jude", "Rev",  "zzz",
};

// Takes an int, so that any number may be passed: one outside the table, negative ones included,
// gives "zzz" rather than a read past the array.
const char* bookName(int book) {
  if (book < 1 || book > kBookTableSize) return bookNames[0];
  return bookNames[book];
}

namespace {

// Folds ASCII letters only and does not depend on the locale; other bytes pass unchanged.
char foldLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalIgnoringCase(std::string_view a, std::string_view b) {
  // Equal lengths are needed for the loop, which indexes b by a's size; it also means that a mere
  // prefix never matches.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (foldLower(a[i]) != foldLower(b[i])) return false;
  }
  return true;
}

// Reads a decimal number like atoi: leading white space, an optional sign,
// digits up to the first non-digit. Saturates instead of overflowing.
long readNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // Below INT_MAX / 10 (214748364) another digit still fits: 214748363 followed by 9 gives
    // 2147483639. From there on the value sticks at INT_MAX, since INT_MAX fails this test for
    // each further digit. The remaining digits are still consumed.
    if (value < INT_MAX / 10) {
      value = value * 10 + (text[i] - '0');
    } else {
      value = INT_MAX;
    }
  }
  // Text without digits gives 0, which parseReference rejects as below 1, as it does negative
  // numbers.
  return negative ? -value : value;
}

}  // namespace

int bookByAbbreviation(std::string_view text) {
  for (int i = 0; i <= kBookTableSize; ++i) {
    std::string_view entry = bookAbbreviations[i];
    // Tested before the comparison, so typing "zzz" finds no book instead of a number past the
    // last one.
    if (entry == "zzz") return 0;
    // The table counts from 0 and books from 1: "gen" matches at i = 0 and gives 1.
    if (equalIgnoringCase(entry, text)) return i + 1;
  }
  return 0;
}

// The full form ends in a space ("Genesis 1:1 "), which is taken off here for use on its own.
// Assigning to a std::string copies the text out of formatReference's static buffer.
std::string verseName(const VerseRef& ref) {
  std::string text = formatReference(ref, ReferenceForm::full);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

const char* formatReference(const VerseRef& ref, ReferenceForm form) {
  // Shared by all calls and all forms: a second call overwrites the text that the first one
  // returned, so two results cannot be used in one expression.
  static char text[kReferenceTextSize];
  switch (form) {
    case ReferenceForm::full:
      // The fields are widened to unsigned because %u expects that type; a uint8_t would be passed
      // as int.
      std::snprintf(text, sizeof text, "%s %u:%u ", bookName(ref.book), unsigned{ref.chapter},
                    unsigned{ref.verse});
      break;
    case ReferenceForm::chapterAndVerse:
      std::snprintf(text, sizeof text, "%u:%u:", unsigned{ref.chapter}, unsigned{ref.verse});
      break;
    case ReferenceForm::verseOnly:
      std::snprintf(text, sizeof text, "%u:", unsigned{ref.verse});
      break;
  }
  return text;
}

namespace {

// Abbreviations people commonly write that the table above lacks, each with
// its book. The table is looked up first, so none of these changes which
// book a table abbreviation names; none of them is in the table.
struct CommonAbbreviation {
  const char* text;
  // The book number counted from 1, as bookByAbbreviation returns it, not an index into
  // bookAbbreviations.
  int book;
};
// Entries match as a whole, so each spelling needs its own line. Similar ones can name different
// books: "Phil" here is 50, while "Phl" in the table above is 57.
constexpr CommonAbbreviation kCommonAbbreviations[] = {
    {"Gn", 1},      {"Ge", 1},      {"Exo", 2},     {"Exod", 2},    {"Le", 3},      {"Lv", 3},
    {"Nu", 4},      {"Nm", 4},      {"Numb", 4},    {"Dt", 5},      {"Deut", 5},    {"Josh", 6},
    {"Judg", 7},    {"Jdg", 7},     {"Rth", 8},     {"Ruth", 8},    {"1Sa", 9},     {"1Sm", 9},
    {"2Sa", 10},    {"2Sm", 10},    {"1Kgs", 11},   {"1Kg", 11},    {"1Kin", 11},   {"2Kgs", 12},
    {"2Kg", 12},    {"2Kin", 12},   {"1Ch", 13},    {"1Chron", 13}, {"2Ch", 14},    {"2Chron", 14},
    {"Ezra", 15},   {"Ne", 16},     {"Esth", 17},   {"Es", 17},     {"Jb", 18},     {"Ps", 19},
    {"Pss", 19},    {"Psalm", 19},  {"Psalms", 19}, {"Pr", 20},     {"Prv", 20},    {"Pro", 20},
    {"Eccl", 21},   {"Eccles", 21}, {"Ec", 21},     {"Qoh", 21},    {"SoS", 22},    {"Sg", 22},
    {"Cant", 22},   {"Is", 23},     {"Je", 24},     {"Jr", 24},     {"La", 25},     {"Ezek", 26},
    {"Ezk", 26},    {"Da", 27},     {"Dn", 27},     {"Ho", 28},     {"Joel", 29},   {"Jl", 29},
    {"Am", 30},     {"Ob", 31},     {"Obad", 31},   {"Jnh", 32},    {"Jonah", 32},  {"Mi", 33},
    {"Na", 34},     {"Hb", 35},     {"Zeph", 36},   {"Zp", 36},     {"Hg", 37},     {"Zech", 38},
    {"Zc", 38},     {"Ml", 39},     {"Mt", 40},     {"Matt", 40},   {"Mk", 41},     {"Mrk", 41},
    {"Mark", 41},   {"Lk", 42},     {"Luk", 42},    {"Luke", 42},   {"Jhn", 43},    {"Joh", 43},
    {"John", 43},   {"Ac", 44},     {"Act", 44},    {"Ro", 45},     {"Rm", 45},     {"1Cor", 46},
    {"2Cor", 47},   {"Ga", 48},     {"Ephes", 49},  {"Phil", 50},   {"Pp", 50},     {"1Thes", 52},
    {"1Thess", 52}, {"2Thes", 53},  {"2Thess", 53}, {"1Tim", 54},   {"1Tm", 54},    {"2Tim", 55},
    {"2Tm", 55},    {"Titus", 56},  {"Phm", 57},    {"Phlm", 57},   {"Philem", 57}, {"He", 58},
    {"Jas", 59},    {"Jm", 59},     {"1Pet", 60},   {"1Pt", 60},    {"2Pet", 61},   {"2Pt", 61},
    {"1Jo", 62},    {"1Joh", 62},   {"1John", 62},  {"2Jo", 63},    {"2Joh", 63},   {"2John", 63},
    {"3Jo", 64},    {"3Joh", 64},   {"3John", 64},  {"Re", 66},     {"Rv", 66},
};

// The highest chapter or verse number a reference can hold (255 itself asks
// for the last chapter or verse).
constexpr long kMaxReferenceNumber = 255;

// Whether the text is a decimal number as readNumber takes it and nothing
// else: leading white space, an optional sign, at least one digit.
bool isWholeNumber(std::string_view text) {
  std::size_t i = text.find_first_not_of(" \t\n\v\f\r");
  if (i == std::string_view::npos) return false;
  if (text[i] == '+' || text[i] == '-') ++i;
  // A sign with nothing after it is no number.
  if (i == text.size()) return false;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

// A book part of a typed reference: a table abbreviation (at most four
// characters, compared as bookByAbbreviation does), else one of the common
// abbreviations, ignoring case. 0 when neither names it.
int lookUpBook(std::string_view text) {
  // Longer text cannot match a table entry, so it goes straight to the common list: "Titus" is
  // found there as 56.
  int book = text.size() > kMaxAbbreviationLength ? 0 : bookByAbbreviation(text);
  if (book != 0) return book;
  for (const CommonAbbreviation& common : kCommonAbbreviations) {
    if (equalIgnoringCase(common.text, text)) return common.book;
  }
  return 0;
}

}  // namespace

int bookByCommonAbbreviation(std::string_view text) { return lookUpBook(text); }

// Traced for "1 Cor 13:4": the first space leaves "1" and "Cor 13:4", the two are joined to
// "1Cor", and "13:4" splits at the colon into 13 and 4. The table lacks "1Cor", the common list
// gives 46, and ref becomes 46 13:4. On any result but ok, ref is left as it was.
ReferenceParse parseReference(std::string_view text, VerseRef& ref) {
  constexpr std::size_t kMaxChapterPart = 4;
  std::size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return ReferenceParse::invalidFormat;
  text.remove_prefix(start);
  std::size_t space = text.find(' ');
  if (space == std::string_view::npos) return ReferenceParse::invalidFormat;
  std::string bookPart(text.substr(0, space));
  std::string_view rest = text.substr(space + 1);
  // "1 Cor 13": a book's number written apart from its name.
  if (bookPart.size() == 1 && bookPart[0] >= '1' && bookPart[0] <= '3' && !rest.empty() &&
      ((rest[0] >= 'a' && rest[0] <= 'z') || (rest[0] >= 'A' && rest[0] <= 'Z'))) {
    const std::size_t nameEnd = rest.find(' ');
    if (nameEnd == std::string_view::npos) return ReferenceParse::invalidFormat;
    // Joined without the space because the tables write numbered books that way, as "1Cor".
    bookPart.append(rest.substr(0, nameEnd));
    rest.remove_prefix(nameEnd + 1);
  }
  // A colon, a space or a small v ends the chapter, so "3:16", "3 16" and "3v16" read alike. An
  // end of 0 means that no chapter stands before the separator, as after two spaces following the
  // book.
  std::size_t end = rest.find_first_of(": v");
  if (end == 0) return ReferenceParse::invalidFormat;
  std::string_view chapterPart = end == std::string_view::npos ? rest : rest.substr(0, end);
  std::string_view versePart = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
  if (chapterPart.size() > kMaxChapterPart) return ReferenceParse::invalidFormat;
  long chapter = readNumber(chapterPart);
  // Reading stops at the first non-digit, so "16-18" gives verse 16.
  long verse = readNumber(versePart);
  // A chapter without a verse ("Ps 23") means the chapter's first verse; the
  // chapter must then be a number and nothing else ("Gen 1V1" is no chapter).
  if (versePart.find_first_not_of(' ') == std::string_view::npos) {
    if (!isWholeNumber(chapterPart)) return ReferenceParse::invalidFormat;
    verse = 1;
  }
  // Must come before the casts to uint8_t below, where 256 would wrap to 0. It also comes before
  // the book lookup, so a bad number is reported as invalidFormat even when the book is unknown
  // too.
  if (chapter < 1 || chapter > kMaxReferenceNumber || verse < 1 || verse > kMaxReferenceNumber)
    return ReferenceParse::invalidFormat;
  int book = lookUpBook(bookPart);
  if (book == 0) return ReferenceParse::unknownBook;
  ref.book = static_cast<std::uint8_t>(book);
  ref.chapter = static_cast<std::uint8_t>(chapter);
  ref.verse = static_cast<std::uint8_t>(verse);
  return ReferenceParse::ok;
}

}  // namespace tolvar
