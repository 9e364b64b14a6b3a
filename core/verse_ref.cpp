// Verse references: order, book tables, abbreviations, formatting, parsing.
#include "core/verse_ref.h"

#include <climits>
#include <cstdio>

namespace tolvar {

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

bool less(const VerseRef& a, const VerseRef& b) {
  if (a.book != b.book) return a.book < b.book;
  if (a.chapter != b.chapter) return a.chapter < b.chapter;
  return a.verse < b.verse;
}

const char* const bookNames[kBookTableSize + 1] = {
    "zzz",           "Genesis",       "Exodus",          "Leviticus",       "Numbers",
    "Deuteronomy",   "Joshua",        "Judges",          "Ruth",            "1 Samuel",
    "2 Samuel",      "1 Kings",       "2 Kings",         "1 Chronicles",    "2 Chronicles",
    "Ezra",          "Nehemiah",      "Esther",          "Job",             "Psalms",
    "Proverbs",      "Ecclesiastes",  "Song of Solomon", "Isaiah",          "Jeremiah",
    "Lamentations",  "Ezekiel",       "Daniel",          "Hosea",           "Joel",
    "Amos",          "Obadiah",       "Jonah",           "Micah",           "Nahum",
    "Habakkuk",      "Zephaniah",     "Haggai",          "Zechariah",       "Malachi",
    "Matthew",       "Mark",          "Luke",            "John",            "Acts",
    "Romans",        "1 Corinthians", "2 Corinthians",   "Galatians",       "Ephesians",
    "Philippians",   "Colossians",    "1 Thessalonians", "2 Thessalonians", "1 Timothy",
    "2 Timothy",     "Titus",         "Philemon",        "Hebrews",         "James",
    "1 Peter",       "2 Peter",       "1 John",          "2 John",          "3 John",
    "Jude",          "Revelation",
};

const char* const bookAbbreviations[kBookTableSize + 1] = {
    "Gen",  "Ex",   "Lev", "Num", "Deu",  "Jos", "Jud", "Ru",  "1Sam", "2Sam", "1Ki",
    "2Ki",  "1Chr", "2Chr", "Ezr", "Neh", "Est", "Job", "Psa", "Prov", "Ecc",  "Song",
    "Isa",  "Jer",  "Lam", "Eze", "Dan",  "Hos", "Joe", "Amos", "Oba", "Jon",  "Mic",
    "Nah",  "Hab",  "Zep", "Hag", "Zec",  "Mal", "Mat", "Mar", "Lu",  "Jn",   "Acts",
    "Rom",  "1Co",  "2Co", "Gal", "Eph",  "Php", "Col", "1Th", "2Th", "1Ti",  "2Ti",
    "Tit",  "Phl",  "Heb", "Jam", "1Pe",  "2Pe", "1Jn", "2Jn", "3Jn", "Jude", "Rev",
    "zzz",
};

const char* bookName(int book) {
  if (book < 1 || book > kBookTableSize) return bookNames[0];
  return bookNames[book];
}

namespace {

char foldLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalIgnoringCase(std::string_view a, std::string_view b) {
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
    if (value < INT_MAX / 10) {
      value = value * 10 + (text[i] - '0');
    } else {
      value = INT_MAX;
    }
  }
  return negative ? -value : value;
}

}  // namespace

int bookByAbbreviation(std::string_view text) {
  for (int i = 0; i <= kBookTableSize; ++i) {
    std::string_view entry = bookAbbreviations[i];
    if (entry == "zzz") return 0;
    if (equalIgnoringCase(entry, text)) return i + 1;
  }
  return 0;
}

const char* formatReference(const VerseRef& ref, bool withBook, bool withChapter) {
  static char text[kReferenceTextSize];
  if (withBook) {
    std::snprintf(text, sizeof text, "%s %u:%u ", bookName(ref.book), unsigned{ref.chapter},
                  unsigned{ref.verse});
  } else if (withChapter) {
    std::snprintf(text, sizeof text, "%u:%u:", unsigned{ref.chapter}, unsigned{ref.verse});
  } else {
    std::snprintf(text, sizeof text, "%u:", unsigned{ref.verse});
  }
  return text;
}

ReferenceParse parseReference(std::string_view text, VerseRef& ref) {
  constexpr std::size_t kMaxChapterPart = 4;
  std::size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return ReferenceParse::invalidFormat;
  text.remove_prefix(start);
  std::size_t space = text.find(' ');
  if (space == std::string_view::npos) return ReferenceParse::invalidFormat;
  std::string_view bookPart = text.substr(0, space);
  std::string_view rest = text.substr(space + 1);
  std::size_t end = rest.find_first_of(": v");
  if (end == 0) return ReferenceParse::invalidFormat;
  std::string_view chapterPart = end == std::string_view::npos ? rest : rest.substr(0, end);
  std::string_view versePart = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
  if (chapterPart.size() > kMaxChapterPart) return ReferenceParse::invalidFormat;
  long chapter = readNumber(chapterPart);
  long verse = readNumber(versePart);
  if (chapter == 0 || verse == 0) return ReferenceParse::invalidFormat;
  int book = bookPart.size() > kMaxAbbreviationLength ? 0 : bookByAbbreviation(bookPart);
  if (book == 0) return ReferenceParse::unknownBook;
  ref.book = static_cast<std::uint8_t>(book);
  ref.chapter = static_cast<std::uint8_t>(static_cast<unsigned long>(chapter) & 0xFF);
  ref.verse = static_cast<std::uint8_t>(static_cast<unsigned long>(verse) & 0xFF);
  return ReferenceParse::ok;
}

}  // namespace tolvar
