// The conversion of diatheke's World English Bible into verse lines
// (web_verses.h): the character map, the markup, the order of the verses.
#include "tools/webtext/web_verses.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "core/verse_ref.h"

namespace tolvar {

namespace {

// diatheke's English names of the 66 books, in the order of the data set.
// clang-format off
constexpr const char* kBookNames[] = {
    "Genesis", "Exodus", "Leviticus", "Numbers", "Deuteronomy", "Joshua",
    "Judges", "Ruth", "I Samuel", "II Samuel", "I Kings", "II Kings",
    "I Chronicles", "II Chronicles", "Ezra", "Nehemiah", "Esther", "Job",
    "Psalms", "Proverbs", "Ecclesiastes", "Song of Solomon", "Isaiah", "Jeremiah",
    "Lamentations", "Ezekiel", "Daniel", "Hosea", "Joel", "Amos",
    "Obadiah", "Jonah", "Micah", "Nahum", "Habakkuk", "Zephaniah",
    "Haggai", "Zechariah", "Malachi", "Matthew", "Mark", "Luke",
    "John", "Acts", "Romans", "I Corinthians", "II Corinthians", "Galatians",
    "Ephesians", "Philippians", "Colossians", "I Thessalonians", "II Thessalonians", "I Timothy",
    "II Timothy", "Titus", "Philemon", "Hebrews", "James", "I Peter",
    "II Peter", "I John", "II John", "III John", "Jude", "Revelation of John",
};
// clang-format on
static_assert(std::size(kBookNames) == kBookTableSize);

// The largest chapter and verse number the data set stores.
constexpr int kMaxReferenceNumber = 255;
// The most digits read for a chapter or a verse number.
constexpr std::size_t kMaxReferenceDigits = 3;

// One run of characters and the ASCII each of them becomes ("" : left out).
struct CharacterRange {
  char32_t first;
  char32_t last;
  const char* ascii;
};

// The map of every character outside the stored set that has a near ASCII
// form, in code order. The letters of Latin Extended-A are in
// kLatinExtendedA below.
constexpr CharacterRange kCharacterMap[] = {
    // Control characters that are white space.
    {0x09, 0x0A, " "},
    {0x0D, 0x0D, " "},
    // ASCII the data set cannot store.
    {'[', '[', "("},
    {']', ']', ")"},
    {'`', '`', "'"},
    {'{', '{', "("},
    {'}', '}', ")"},
    // Latin-1: spaces, quotes, marks.
    {0xA0, 0xA0, " "},   // no-break space
    {0xA7, 0xA7, ""},    // section sign
    {0xAB, 0xAB, "\""},  // left guillemet
    {0xAD, 0xAD, ""},    // soft hyphen
    {0xB4, 0xB4, "'"},   // acute accent
    {0xB6, 0xB7, ""},    // pilcrow, middle dot
    {0xBB, 0xBB, "\""},  // right guillemet
    // Latin-1 letters: the base letter, ligatures spelt out.
    {0xC0, 0xC5, "A"},
    {0xC6, 0xC6, "AE"},
    {0xC7, 0xC7, "C"},
    {0xC8, 0xCB, "E"},
    {0xCC, 0xCF, "I"},
    {0xD0, 0xD0, "D"},
    {0xD1, 0xD1, "N"},
    {0xD2, 0xD6, "O"},
    {0xD7, 0xD7, "x"},  // multiplication sign
    {0xD8, 0xD8, "O"},
    {0xD9, 0xDC, "U"},
    {0xDD, 0xDD, "Y"},
    {0xDE, 0xDE, "TH"},
    {0xDF, 0xDF, "ss"},
    {0xE0, 0xE5, "a"},
    {0xE6, 0xE6, "ae"},
    {0xE7, 0xE7, "c"},
    {0xE8, 0xEB, "e"},
    {0xEC, 0xEF, "i"},
    {0xF0, 0xF0, "d"},
    {0xF1, 0xF1, "n"},
    {0xF2, 0xF6, "o"},
    {0xF8, 0xF8, "o"},
    {0xF9, 0xFC, "u"},
    {0xFD, 0xFD, "y"},
    {0xFE, 0xFE, "th"},
    {0xFF, 0xFF, "y"},
    {0x02BC, 0x02BC, "'"},  // modifier letter apostrophe
    {0x0300, 0x036F, ""},   // combining accents (of decomposed letters)
    // General punctuation.
    {0x2000, 0x200A, " "},    // spaces of other widths
    {0x200B, 0x200D, ""},     // zero-width space and joiners
    {0x2010, 0x2013, "-"},    // hyphens, figure dash, en dash
    {0x2014, 0x2015, "--"},   // em dash, horizontal bar: a dash between words, as in the King James text
    {0x2018, 0x201B, "'"},    // single quotes, apostrophe
    {0x201C, 0x201F, "\""},   // double quotes
    {0x2020, 0x2022, ""},     // daggers, bullet
    {0x2026, 0x2026, "..."},  // ellipsis
    {0x202F, 0x202F, " "},    // narrow no-break space
    {0x2032, 0x2032, "'"},    // prime
    {0x2033, 0x2033, "\""},   // double prime
    {0x2039, 0x203A, "'"},    // single guillemets
    {0x2060, 0x2060, ""},     // word joiner
    {0x2212, 0x2212, "-"},    // minus sign
    {0xFEFF, 0xFEFF, ""},     // byte-order mark
};

// U+0100 to U+017F: the base letters of Latin Extended-A.
constexpr char32_t kLatinExtendedAFirst = 0x0100;
constexpr const char* kLatinExtendedA[] = {
    "A", "a", "A",  "a",  "A", "a", "C", "c", "C", "c", "C", "c", "C", "c", "D", "d",  // U+0100
    "D", "d", "E",  "e",  "E", "e", "E", "e", "E", "e", "E", "e", "G", "g", "G", "g",  // U+0110
    "G", "g", "G",  "g",  "H", "h", "H", "h", "I", "i", "I", "i", "I", "i", "I", "i",  // U+0120
    "I", "i", "IJ", "ij", "J", "j", "K", "k", "k", "L", "l", "L", "l", "L", "l", "L",  // U+0130
    "l", "L", "l",  "N",  "n", "N", "n", "N", "n", "n", "N", "n", "O", "o", "O", "o",  // U+0140
    "O", "o", "OE", "oe", "R", "r", "R", "r", "R", "r", "S", "s", "S", "s", "S", "s",  // U+0150
    "S", "s", "T",  "t",  "T", "t", "T", "t", "U", "u", "U", "u", "U", "u", "U", "u",  // U+0160
    "U", "u", "U",  "u",  "W", "w", "Y", "y", "Y", "Z", "z", "Z", "z", "Z", "z", "s",  // U+0170
};
constexpr char32_t kLatinExtendedALast = kLatinExtendedAFirst + std::size(kLatinExtendedA) - 1;
static_assert(kLatinExtendedALast == 0x017F);

// The elements removed with everything inside them: footnotes, titles,
// speaker names.
bool removedWithContent(std::string_view name) {
  return name == "note" || name == "title" || name == "speaker";
}

// The elements that end a word: lines, paragraphs, divisions, lists.
bool separatesWords(std::string_view name) {
  static constexpr std::string_view kBlocks[] = {"l",       "lg",    "lb",        "p",    "div",
                                                 "chapter", "verse", "milestone", "list", "item",
                                                 "br",      "table", "row",       "cell", "head"};
  return std::find(std::begin(kBlocks), std::end(kBlocks), name) != std::end(kBlocks);
}

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// What the builder stores as it is: letters, the space, and the
// punctuation and digits from '!' to '?'.
bool storable(char32_t c) {
  return c == ' ' || (c >= '!' && c <= '?') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Punctuation that a space left by removed markup does not go before.
bool closesText(char c) {
  return c == ',' || c == '.' || c == ';' || c == ':' || c == '!' || c == '?' || c == ')';
}

// An element's tag, from its '<' to its '>'.
struct Tag {
  std::string_view name;
  std::string_view whole;
  bool closing = false;      // </name>
  bool selfClosing = false;  // <name .../>
  std::size_t end = 0;       // just after the '>'
};

// Reads the tag that starts at from (a '<'); false when no '>' ends it.
bool readTag(std::string_view text, std::size_t from, Tag& tag) {
  std::size_t i = from + 1;
  tag.closing = i < text.size() && text[i] == '/';
  if (tag.closing) ++i;
  const std::size_t nameStart = i;
  while (i < text.size() &&
         (isAsciiLetter(text[i]) || isDigit(text[i]) || text[i] == ':' || text[i] == '-' || text[i] == '_'))
    ++i;
  tag.name = text.substr(nameStart, i - nameStart);
  if (tag.name.empty()) return false;
  char quote = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      tag.selfClosing = text[i - 1] == '/';
      tag.end = i + 1;
      tag.whole = text.substr(from, tag.end - from);
      return true;
    }
  }
  return false;
}

// The closing mark of a book: <div ... eID="..." ... type="book"/>.
bool endsBook(const Tag& tag) {
  return tag.name == "div" && tag.whole.find(" eID=") != std::string_view::npos &&
         tag.whole.find(" type=\"book\"") != std::string_view::npos;
}

// Decodes the UTF-8 character at text[i]; its length in bytes, 0 if the
// bytes there are not UTF-8.
std::size_t decodeUtf8(std::string_view text, std::size_t i, char32_t& c) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  std::size_t length;
  char32_t min;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, c = lead & 0x1F, min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, c = lead & 0x0F, min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, c = lead & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    c = (c << 6) | (byte(i + k) & 0x3F);
  }
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return length;
}

// The character an entity stands for (&amp;, &#8217;, &#x2019;), with the
// length of the entity; 0 if text[i] starts none.
std::size_t decodeEntity(std::string_view text, std::size_t i, char32_t& c) {
  const std::size_t semicolon = text.find(';', i);
  constexpr std::size_t kLongestEntity = 10;
  if (semicolon == std::string_view::npos || semicolon - i > kLongestEntity) return 0;
  const std::string_view name = text.substr(i + 1, semicolon - i - 1);
  static constexpr struct {
    std::string_view name;
    char32_t c;
  } kNamed[] = {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}, {"nbsp", 0xA0}};
  for (const auto& named : kNamed) {
    if (name == named.name) {
      c = named.c;
      return semicolon - i + 1;
    }
  }
  if (name.size() < 2 || name[0] != '#') return 0;
  const bool hex = name[1] == 'x' || name[1] == 'X';
  const std::string_view digits = name.substr(hex ? 2 : 1);
  if (digits.empty()) return 0;
  char32_t value = 0;
  for (char d : digits) {
    int v;
    if (isDigit(d)) {
      v = d - '0';
    } else if (hex && ((d >= 'a' && d <= 'f') || (d >= 'A' && d <= 'F'))) {
      v = (d | 0x20) - 'a' + 10;
    } else {
      return 0;
    }
    value = value * (hex ? 16 : 10) + static_cast<char32_t>(v);
    if (value > 0x10FFFF) return 0;
  }
  c = value;
  return semicolon - i + 1;
}

// Builds a verse's text: characters go in mapped, spaces are collapsed,
// and a space left by removed markup is kept only between words.
class TextBuilder {
 public:
  explicit TextBuilder(WebConversionReport& report) : report_(report) {}

  void add(char32_t c) {
    if (c == ' ') {
      space_ = Space::real;
      return;
    }
    if (storable(c)) {
      put(static_cast<char>(c));
      return;
    }
    const char* ascii = asciiFor(c);
    if (!ascii) {
      ++report_.unmapped[c];
      return;
    }
    ++report_.mapped[c];
    for (const char* a = ascii; *a; ++a) {
      if (*a == ' ') {
        space_ = Space::real;
      } else {
        put(*a);
      }
    }
  }
  void markupBreak() {
    if (space_ == Space::none) space_ = Space::markup;
  }
  std::string take() { return std::move(text_); }

 private:
  enum class Space { none, markup, real };
  void put(char c) {
    if (!text_.empty() && (space_ == Space::real || (space_ == Space::markup && !closesText(c))))
      text_.push_back(' ');
    space_ = Space::none;
    text_.push_back(c);
  }

  WebConversionReport& report_;
  std::string text_;
  Space space_ = Space::none;
};

std::string referenceText(int book, int chapter, int verse) {
  return std::string(bookAbbreviations[book - 1]) + " " + std::to_string(chapter) + ":" +
         std::to_string(verse);
}

int bookNumber(std::string_view name) {
  for (int i = 0; i < kBookTableSize; ++i) {
    if (name == kBookNames[i]) return i + 1;
  }
  return 0;
}

// A verse reference in a line of diatheke's output: "<name> <c>:<v>: ".
struct LineReference {
  std::string_view name;
  int chapter = 0;
  int verse = 0;
  std::size_t bodyStart = 0;  // the first byte of the verse's markup
};

// Reads 1 to kMaxReferenceDigits digits ending just before end; their start,
// or npos.
std::size_t digitsBefore(std::string_view line, std::size_t end, int& value) {
  std::size_t start = end;
  while (start > 0 && isDigit(line[start - 1]) && end - start < kMaxReferenceDigits) --start;
  if (start == end || (start > 0 && isDigit(line[start - 1]))) return std::string_view::npos;
  value = std::stoi(std::string(line.substr(start, end - start)));
  return start;
}

bool findReference(std::string_view line, LineReference& ref) {
  for (std::size_t colon = line.find(':'); colon != std::string_view::npos;
       colon = line.find(':', colon + 1)) {
    int chapter = 0;
    const std::size_t chapterStart = digitsBefore(line, colon, chapter);
    if (chapterStart == std::string_view::npos || chapterStart < 2 || line[chapterStart - 1] != ' ') continue;
    std::size_t verseEnd = colon + 1;
    while (verseEnd < line.size() && isDigit(line[verseEnd]) && verseEnd - colon <= kMaxReferenceDigits)
      ++verseEnd;
    if (verseEnd == colon + 1 || verseEnd >= line.size() || line[verseEnd] != ':') continue;
    if (verseEnd + 1 < line.size() && line[verseEnd + 1] != ' ') continue;
    // The name runs back to the end of the markup before it.
    const std::size_t nameEnd = chapterStart - 1;
    const std::size_t tagEnd = line.rfind('>', nameEnd - 1);
    std::size_t nameStart = tagEnd == std::string_view::npos ? 0 : tagEnd + 1;
    while (nameStart < nameEnd && line[nameStart] == ' ') ++nameStart;
    const std::string_view name = line.substr(nameStart, nameEnd - nameStart);
    const bool nameOk = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
      return isAsciiLetter(c) || isDigit(c) || c == ' ' || c == '(' || c == ')';
    });
    if (!nameOk) continue;
    ref.name = name;
    ref.chapter = chapter;
    ref.verse = std::stoi(std::string(line.substr(colon + 1, verseEnd - colon - 1)));
    ref.bodyStart = std::min(line.size(), verseEnd + 2);
    return true;
  }
  return false;
}

// The UTF-8 form of a character, for the report.
std::string utf8(char32_t c) {
  std::string s;
  if (c < 0x20 || c == 0x7F) return "(control)";
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

// diatheke's last line: the module's name in parentheses.
bool isModuleLine(std::string_view line) {
  return line.size() > 2 && line.front() == '(' && line.back() == ')' &&
         line.find_first_of(" <>") == std::string_view::npos;
}

}  // namespace

const char* asciiFor(char32_t c) {
  if (c >= kLatinExtendedAFirst && c <= kLatinExtendedALast) return kLatinExtendedA[c - kLatinExtendedAFirst];
  const auto* range = std::lower_bound(std::begin(kCharacterMap), std::end(kCharacterMap), c,
                                       [](const CharacterRange& r, char32_t v) { return r.last < v; });
  if (range != std::end(kCharacterMap) && c >= range->first) return range->ascii;
  return nullptr;
}

std::string verseText(std::string_view markup, WebConversionReport& report) {
  TextBuilder text(report);
  std::size_t i = 0;
  while (i < markup.size()) {
    const char c = markup[i];
    Tag tag;
    if (c == '<' && readTag(markup, i, tag)) {
      i = tag.end;
      if (endsBook(tag)) {
        // What follows the book (the glossary after Revelation) is left out.
        WebConversionReport ignored;
        if (!verseText(markup.substr(i), ignored).empty()) ++report.cutAfterBook;
        break;
      }
      if (removedWithContent(tag.name)) {
        if (tag.name == "note") {
          ++report.notes;
        } else if (!tag.closing) {
          ++report.headings;
        }
        // Skip to the element's end, nested ones of the same name inside.
        int depth = tag.closing || tag.selfClosing ? 0 : 1;
        while (depth > 0 && i < markup.size()) {
          const std::size_t next = markup.find('<', i);
          Tag inner;
          if (next == std::string_view::npos) {
            i = markup.size();
          } else if (!readTag(markup, next, inner)) {
            i = next + 1;
          } else {
            i = inner.end;
            if (inner.name == tag.name && !inner.selfClosing) depth += inner.closing ? -1 : 1;
          }
        }
        text.markupBreak();
      } else if (separatesWords(tag.name)) {
        text.markupBreak();
      }
      continue;
    }
    char32_t decoded = 0;
    std::size_t length = 1;
    if (c == '&') {
      const std::size_t entity = decodeEntity(markup, i, decoded);
      if (entity) {
        length = entity;
      } else {
        decoded = '&';
      }
    } else if (static_cast<unsigned char>(c) >= 0x80) {
      length = decodeUtf8(markup, i, decoded);
      if (!length) {
        ++report.invalidBytes;
        ++i;
        continue;
      }
    } else {
      decoded = static_cast<unsigned char>(c);
    }
    text.add(decoded);
    i += length;
  }
  return text.take();
}

int countWords(std::string_view text) {
  int words = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    if (!isAsciiLetter(text[i])) {
      ++i;
      continue;
    }
    ++words;
    ++i;
    while (i < text.size() && (isAsciiLetter(text[i]) || text[i] == '\'' ||
                               (text[i] == '-' && i + 1 < text.size() && isAsciiLetter(text[i + 1]))))
      ++i;
  }
  return words;
}

bool WebVerseConverter::addLine(std::string_view line, std::vector<std::string>& out, std::string& error) {
  ++lineNumber_;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  LineReference ref;
  if (!findReference(line, ref)) {
    if (isModuleLine(line)) return true;
    if (haveVerse_) {
      markup_ += ' ';
      markup_ += line;
      ++report_.continuedLines;
    }
    return true;
  }
  if (haveVerse_ && !takeVerse(out, error)) return false;
  // What comes before the reference is the verse's heading. diatheke
  // repeats the last one before the verses after it, so only a heading that
  // differs from the one before is counted.
  const std::string_view before = line.substr(0, ref.name.data() - line.data());
  if (before != previousHeading_) countHeadings(before);
  previousHeading_.assign(before);
  haveVerse_ = true;
  name_.assign(ref.name);
  chapter_ = ref.chapter;
  verse_ = ref.verse;
  markup_.assign(line.substr(ref.bodyStart));
  verseLineNumber_ = lineNumber_;
  return true;
}

void WebVerseConverter::countHeadings(std::string_view markup) {
  for (std::string_view element : {"<title", "<speaker"}) {
    for (std::size_t at = markup.find(element); at != std::string_view::npos;
         at = markup.find(element, at + 1))
      ++report_.headings;
  }
}

bool WebVerseConverter::takeVerse(std::vector<std::string>& out, std::string& error) {
  haveVerse_ = false;
  const int book = bookNumber(name_);
  if (book == 0) {
    ++report_.skippedBooks[name_];
    return true;
  }
  const std::string where = "line " + std::to_string(verseLineNumber_) + ": " + name_ + " " +
                            std::to_string(chapter_) + ":" + std::to_string(verse_);
  const std::string text = verseText(markup_, report_);
  if (chapter_ == 0 || verse_ == 0) return true;  // a book's or a chapter's heading
  if (chapter_ > kMaxReferenceNumber || verse_ > kMaxReferenceNumber) {
    error =
        where + ": chapter or verse number out of range (1 to " + std::to_string(kMaxReferenceNumber) + ")";
    return false;
  }
  if (book != book_) {
    if (book < book_) {
      error = where + ": book out of order (after " + kBookNames[book_ - 1] + ")";
      return false;
    }
    closeChapter(out);
    book_ = book;
    ++report_.books;
    lastChapter_ = 0;
    lastVerse_ = 0;
    previousText_.clear();
  }
  if (chapter_ < lastChapter_ || (chapter_ == lastChapter_ && verse_ <= lastVerse_)) {
    error = where + ": verse out of order (after " + std::to_string(lastChapter_) + ":" +
            std::to_string(lastVerse_) + ")";
    return false;
  }
  if (chapter_ > lastChapter_) {
    closeChapter(out);
    // A chapter the input skips keeps an empty first verse, so that the
    // chapters after it keep their numbers.
    for (int c = lastChapter_ + 1; c < chapter_; ++c) {
      lastChapter_ = c;
      chapterWritten_ = false;
      pendingEmpty_.assign(1, 1);
      ++report_.missingVerses;
      closeChapter(out);
    }
    lastChapter_ = chapter_;
    lastVerse_ = 0;
    chapterWritten_ = false;
    pendingEmpty_.clear();
  }
  for (int v = lastVerse_ + 1; v < verse_; ++v) {
    pendingEmpty_.push_back(v);
    ++report_.missingVerses;
  }
  lastVerse_ = verse_;
  if (text.empty()) {
    pendingEmpty_.push_back(verse_);
    previousText_.clear();
    return true;
  }
  for (int v : pendingEmpty_) put(v, "", out);
  pendingEmpty_.clear();
  if (text == previousText_) ++report_.repeatedVerses;
  put(verse_, text, out);
  previousText_ = text;
  chapterWritten_ = true;
  return true;
}

void WebVerseConverter::closeChapter(std::vector<std::string>& out) {
  if (book_ == 0 || lastChapter_ == 0) return;
  std::size_t dropFrom = 0;
  if (!chapterWritten_ && !pendingEmpty_.empty()) {
    put(pendingEmpty_.front(), "", out);
    dropFrom = 1;
  }
  for (std::size_t k = dropFrom; k < pendingEmpty_.size(); ++k) {
    ++report_.droppedVerses;
    report_.droppedRefs.push_back(referenceText(book_, lastChapter_, pendingEmpty_[k]));
  }
  pendingEmpty_.clear();
  chapterWritten_ = true;
}

void WebVerseConverter::put(int verse, const std::string& text, std::vector<std::string>& out) {
  std::string line = referenceText(book_, lastChapter_, verse);
  if (text.empty()) {
    ++report_.emptyVerses;
    report_.emptyRefs.push_back(line);
  } else {
    line += ' ';
    line += text;
    report_.words += countWords(text);
  }
  out.push_back(std::move(line));
  ++report_.lines;
}

bool WebVerseConverter::finish(std::vector<std::string>& out, std::string& error) {
  if (haveVerse_ && !takeVerse(out, error)) return false;
  closeChapter(out);
  if (report_.lines == 0) {
    error = "no verse of the 66 books in the input";
    return false;
  }
  return true;
}

std::string describeReport(const WebConversionReport& report) {
  std::string s;
  const auto line = [&](const std::string& text) { s += text + "\n"; };
  const auto list = [](const std::vector<std::string>& refs) {
    std::string joined;
    for (const std::string& r : refs) joined += (joined.empty() ? ": " : ", ") + r;
    return joined;
  };
  line(std::to_string(report.lines) + " verses in " + std::to_string(report.books) + " books, " +
       std::to_string(report.words) + " words");
  line("verses without text, written as a reference alone: " + std::to_string(report.emptyVerses) +
       list(report.emptyRefs));
  line("empty verses at the end of a chapter, left out: " + std::to_string(report.droppedVerses) +
       list(report.droppedRefs));
  line("verses missing from the input (counted among the empty ones): " +
       std::to_string(report.missingVerses));
  line("verses with the same text as the verse before: " + std::to_string(report.repeatedVerses));
  line("footnote marks removed: " + std::to_string(report.notes) +
       "; headings and speaker names removed: " + std::to_string(report.headings) +
       "; verses cut at the end of their book: " + std::to_string(report.cutAfterBook) +
       "; lines joined to the verse before: " + std::to_string(report.continuedLines));
  std::string skipped;
  for (const auto& [name, verses] : report.skippedBooks)
    skipped += (skipped.empty() ? "" : ", ") + name + " (" + std::to_string(verses) + ")";
  line("books left out (verses): " + (skipped.empty() ? std::string("none") : skipped));
  char code[16];
  line("characters mapped:" + std::string(report.mapped.empty() ? " none" : ""));
  for (const auto& [c, count] : report.mapped) {
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
    const std::string ascii = asciiFor(c);
    line(std::string("  ") + code + " " + utf8(c) + (ascii.empty() ? " left out" : " as " + ascii) + ": " +
         std::to_string(count));
  }
  std::string unmapped;
  for (const auto& [c, count] : report.unmapped) {
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
    unmapped += std::string(unmapped.empty() ? "" : ", ") + code + " (" + std::to_string(count) + ")";
  }
  line("characters not mapped, left out: " + (unmapped.empty() ? std::string("none") : unmapped));
  line("bytes that are not UTF-8, left out: " + std::to_string(report.invalidBytes));
  return s;
}

}  // namespace tolvar
