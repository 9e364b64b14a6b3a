// The data builder: verse lines in, bible.ind and the book files out.
#include "tools/index/indexer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>

#include "core/byte_order.h"
#include "core/scripture_text.h"
#include "core/word_table.h"
#include "tools/index/data_folder.h"
#include "tools/index/input_lines.h"

namespace tolvar {

namespace {

// Verse lines are parsed one at a time into memory, then numbered, encoded and handed over as one
// finished data set. The builder first cleans and checks each line, requires its reference to
// follow the previous one, and splits its text into tokens, while a shared word list gathers the
// frequency and the encoded verse list of each distinct word. Tokens carry provisional word ids,
// because the final numbers depend on the sorted vocabulary and are known only after the last
// line. Writing then sorts the words, serialises vocabulary and books, and calls installDataSet,
// so an input error never touches the folder. The first error ends the build; a builder that has
// failed must not be used further, since its counts may include part of the refused line.
constexpr std::uint32_t kMaxFrequency = 65535;
constexpr std::size_t kMaxVerseBytes = kMaxVerseTokens;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr char kDelete = 0x7F;
constexpr unsigned char kFirstPrintable = 0x20;

// Added to a message about a character that cannot be stored.
constexpr const char* kStorableHint =
    "only ASCII letters form words; besides them only spaces, digits and the punctuation "
    "! \" # $ % & ' ( ) * + , - . / : ; < = > ? can be stored";

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isUpperLetter(char c) { return c >= 'A' && c <= 'Z'; }
char lower(char c) { return isUpperLetter(c) ? static_cast<char>(c - 'A' + 'a') : c; }

// One distinct word while the text is read.
struct WordInfo {
  std::string text;  // lower case
  std::uint32_t frequency = 0;
  // Starts with book 0, so the first step is encoded from 0 0:0: a word first met in book 1 at 1:1
  // gets the bytes 0x40 0x81.
  VerseRef last{};                 // the last verse added to the list
  std::vector<std::uint8_t> data;  // the occurrence list, encoded
};

// One verse's tokens, with words as provisional ids (renumbered at the end).
struct Token {
  // An id is the word's position in words_, in order of first occurrence. UINT32_MAX cannot clash
  // with one, as the number of words is limited far below it.
  std::uint32_t word;  // provisional id, or UINT32_MAX for a separator
  std::uint8_t value;  // the separator byte, or the case code
};

// Verses carry no number of their own: the order check in addLine leaves no gaps, so verses[v] is
// verse v + 1. Chapters in a book work the same way.
struct Chapter {
  std::vector<std::vector<Token>> verses;
};

struct Book {
  std::vector<Chapter> chapters;
  int firstLine = 0;
};

std::string describe(char c) {
  char buf[32];
  // The unsigned copy keeps bytes from 0x80 up from becoming negative, which would spoil both the
  // range test and the hex output.
  unsigned char u = static_cast<unsigned char>(c);
  if (u >= 0x20 && u < 0x7F) {
    std::snprintf(buf, sizeof buf, "'%c' (0x%02X)", c, u);
  } else {
    std::snprintf(buf, sizeof buf, "0x%02X", u);
  }
  return buf;
}

// The book must be 1 or higher, since the table is read at book - 1; callers rule out the empty
// previous verse before passing it here.
std::string refText(const VerseRef& r) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%s %u:%u", bookAbbreviations[r.book - 1], unsigned{r.chapter},
                unsigned{r.verse});
  return buf;
}

// Reads 1 to 3 decimal digits with a value of 1 to 255.
bool readRefNumber(std::string_view s, std::uint8_t& out) {
  // Three digits at most keep the sum within 999, so it cannot overflow. Leading zeros pass: "007"
  // is 7.
  if (s.empty() || s.size() > 3) return false;
  unsigned v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<unsigned>(c - '0');
  }
  if (v < 1 || v > 255) return false;
  out = static_cast<std::uint8_t>(v);
  return true;
}

class Builder {
 public:
  Builder() { ids_.reserve(2 * kMaxWords); }
  // Checks the bytes of an input line (see indexer.h) and gives it in clean
  // with the byte-order mark (line 1), the carriage return of the line end
  // and the tabs (as spaces) dealt with.
  bool cleanLine(std::string_view line, int number, std::string& clean, std::string& error);
  bool addLine(std::string_view line, int number, std::string& error);
  bool write(const std::string& dir, std::string& error);

 private:
  bool fail(int number, const std::string& what, std::string& error) {
    error = "line " + std::to_string(number) + ": " + what;
    return false;
  }
  bool failAt(int number, std::size_t column, const std::string& what, std::string& error) {
    error = "line " + std::to_string(number) + ", column " + std::to_string(column) + ": " + what;
    return false;
  }
  std::uint32_t wordId(std::string_view text);

  std::unordered_map<std::string, std::uint32_t> ids_;
  std::vector<WordInfo> words_;
  Book books_[kBookTableSize];
  // The last verse stored; book 0 means that there is none yet.
  VerseRef previous_{};
  // Kept as members so that their memory is reused from word to word and line to line.
  std::string key_;
  std::string clean_;
};

std::uint32_t Builder::wordId(std::string_view text) {
  key_.assign(text);
  // Folding the case first makes "The" and "the" one vocabulary entry; the spelling survives only
  // as the case code in the token.
  for (char& c : key_) c = lower(c);
  auto it = ids_.find(key_);
  if (it != ids_.end()) return it->second;
  std::uint32_t id = static_cast<std::uint32_t>(words_.size());
  ids_.emplace(key_, id);
  WordInfo info;
  info.text = key_;
  words_.push_back(std::move(info));
  return id;
}

// The changes keep each remaining byte at its place, so the columns reported here and in addLine
// agree; after a byte-order mark they count from the byte behind it.
bool Builder::cleanLine(std::string_view line, int number, std::string& clean, std::string& error) {
  if (number == 1 && line.substr(0, kByteOrderMark.size()) == kByteOrderMark)
    line.remove_prefix(kByteOrderMark.size());
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  clean.assign(line);
  // Bytes above 0x7F pass this loop, since they are compared as unsigned; addLine refuses them
  // where it splits the text.
  for (std::size_t i = 0; i < clean.size(); ++i) {
    const char c = clean[i];
    if (c == '\t') {
      clean[i] = ' ';
    } else if (c == '\r') {
      return failAt(number, i + 1,
                    "carriage return inside the line: the input has CR-only line ends (old Mac text); "
                    "end its lines with line feeds (tr '\\r' '\\n')",
                    error);
    } else if (static_cast<unsigned char>(c) < kFirstPrintable || c == kDelete) {
      return failAt(number, i + 1,
                    "control character " + describe(c) + " (only a tab or a space may separate words)",
                    error);
    }
  }
  return true;
}

bool Builder::addLine(std::string_view input, int number, std::string& error) {
  if (!cleanLine(input, number, clean_, error)) return false;
  const std::string_view line = clean_;
  // An empty line is skipped but still counted by the caller, so later messages name the right
  // line.
  if (line.empty()) return true;

  std::size_t space = line.find(' ');
  if (space == std::string_view::npos)
    return fail(number, "malformed reference (expected \"<book> <chapter>:<verse> <text>\")", error);
  std::string_view bookPart = line.substr(0, space);
  int book = bookPart.size() > kMaxAbbreviationLength ? 0 : bookByAbbreviation(bookPart);
  if (book == 0) return fail(number, "unknown book '" + std::string(bookPart) + "'", error);
  std::string_view rest = line.substr(space + 1);
  std::size_t refEnd = rest.find(' ');
  std::string_view refPart = rest.substr(0, refEnd);
  // A reference with nothing after it is a verse without text: it is stored with no tokens and
  // keeps its place in the chapter.
  std::string_view text = refEnd == std::string_view::npos ? std::string_view{} : rest.substr(refEnd + 1);
  std::size_t colon = refPart.find(':');
  VerseRef ref;
  ref.book = static_cast<std::uint8_t>(book);
  if (colon == std::string_view::npos || !readRefNumber(refPart.substr(0, colon), ref.chapter) ||
      !readRefNumber(refPart.substr(colon + 1), ref.verse)) {
    return fail(
        number,
        "malformed reference '" + std::string(refPart) + "' (expected <chapter>:<verse>, 1 to 255 each)",
        error);
  }

  // Each verse must follow the one before: the next verse, the first verse
  // of the next chapter, or the first verse of a later book.
  const VerseRef& p = previous_;
  // The sums are done as int, so verse 255 has no successor instead of wrapping to 0. Before the
  // first verse p is all zero and only the third case can hold, so the input may begin with any
  // book, at 1:1. Whole books may be left out, but not chapters or verses.
  bool follows = (ref.book == p.book && ref.chapter == p.chapter && ref.verse == p.verse + 1) ||
                 (ref.book == p.book && ref.chapter == p.chapter + 1 && ref.verse == 1) ||
                 (ref.book > p.book && ref.chapter == 1 && ref.verse == 1);
  if (!follows) {
    if (ref == p) return fail(number, "verse " + refText(ref) + " repeated", error);
    if (p.book == 0)
      return fail(number, "verse " + refText(ref) + " out of order (the first verse of a book is 1:1)",
                  error);
    return fail(number, "verse " + refText(ref) + " out of order (after " + refText(p) + ")", error);
  }

  std::vector<Token> tokens;
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < text.size();) {
    char c = text[i];
    // An apostrophe counts as part of a word only after its first letter: 'Lord' in single quotes
    // becomes a separator and then the word Lord' with the closing quote.
    if (isLetter(c)) {
      std::size_t j = i + 1;
      while (j < text.size()) {
        char d = text[j];
        if (isLetter(d) || d == '\'') {
          ++j;
        } else if (d == '-' && j + 1 < text.size() && isLetter(text[j + 1])) {
          ++j;
        } else {
          break;
        }
      }
      std::string_view word = text.substr(i, j - i);
      if (word.size() > kMaxWordLength) {
        return fail(number,
                    "word of " + std::to_string(word.size()) + " characters (at most " +
                        std::to_string(kMaxWordLength) + ")",
                    error);
      }
      std::uint32_t id = wordId(word);
      if (words_.size() > kMaxBuiltWords) {
        return fail(number, "more than " + std::to_string(kMaxBuiltWords) + " distinct words", error);
      }
      // Taken only after wordId, which may grow words_ and so move its elements; the reference
      // must not be kept across another call.
      WordInfo& info = words_[id];
      if (++info.frequency > kMaxFrequency) {
        return fail(number,
                    "word '" + info.text + "' occurs more than " + std::to_string(kMaxFrequency) + " times",
                    error);
      }
      // A word found three times in one verse adds 3 to its frequency but only one step to its
      // list. The step must be encoded before last moves on.
      if (info.last != ref) {
        encodeOccurrenceStep(info.last, ref, info.data);
        info.last = ref;
        if (info.data.size() > kMaxOccurrenceData) {
          return fail(number,
                      "occurrence list of '" + info.text + "' longer than " +
                          std::to_string(kMaxOccurrenceData) + " bytes",
                      error);
        }
      }
      tokens.push_back({id, static_cast<std::uint8_t>(caseCodeOf(word))});
      // Counts what write will put out: two bytes for a word, one for a separator.
      bytes += 2;
      i = j;
    } else if (c == ' ') {
      ++i;
    } else if (static_cast<unsigned char>(c) < kFirstWordByte) {
      tokens.push_back({UINT32_MAX, static_cast<std::uint8_t>(c)});
      bytes += 1;
      ++i;
    } else {
      // text is a view into line, so the distance between their starts turns the position in the
      // text into a column of the whole line.
      const std::size_t column = static_cast<std::size_t>(text.data() - line.data()) + i + 1;
      return failAt(number, column, "character " + describe(c) + " cannot be stored (" + kStorableHint + ")",
                    error);
    }
    if (bytes > kMaxVerseBytes) {
      return fail(number, "verse longer than " + std::to_string(kMaxVerseBytes) + " token bytes", error);
    }
  }

  Book& b = books_[book - 1];
  if (b.chapters.empty()) b.firstLine = number;
  // The order check lets verse 1 through only at the start of a chapter, so this keeps the
  // chapter's position equal to its number and ensures that back() below exists.
  if (ref.verse == 1) b.chapters.emplace_back();
  b.chapters.back().verses.push_back(std::move(tokens));
  previous_ = ref;
  return true;
}

bool Builder::write(const std::string& dir, std::string& error) {
  if (previous_.book == 0) {
    error = "no verses in the input";
    return false;
  }
  if (words_.empty()) {
    error = "no words in the input (its verses hold no text, or only digits and punctuation)";
    return false;
  }
  // Number the words in the vocabulary's order.
  std::vector<std::uint32_t> order(words_.size());
  // order lists provisional ids by final number, and index is its inverse. If "in", "the",
  // "beginning" were met in that order and sort as beginning, in, the, then order is 2, 0, 1 and
  // index is 1, 2, 0.
  for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return compareWords(words_[a].text, words_[b].text) < 0;
  });
  std::vector<std::uint32_t> index(words_.size());
  for (std::uint32_t i = 0; i < order.size(); ++i) index[order[i]] = i;

  NewDataSet data;
  std::vector<std::uint8_t>& ind = data.vocabulary;
  // The word count comes first, then for each word its length, text, frequency, list length and
  // list. The limits checked in addLine keep the frequency within its 16 bits. installDataSet puts
  // the book file list in front.
  putU32(ind, static_cast<std::uint32_t>(words_.size()));
  for (std::uint32_t id : order) {
    const WordInfo& w = words_[id];
    putU16(ind, static_cast<std::uint32_t>(w.text.size()));
    ind.insert(ind.end(), w.text.begin(), w.text.end());
    putU16(ind, w.frequency);
    putU16(ind, static_cast<std::uint32_t>(w.data.size()));
    ind.insert(ind.end(), w.data.begin(), w.data.end());
  }

  // A book without verses still gets a file, holding just a chapter count of 0, because the
  // position in data.books decides the number in the file name.
  for (int book = 1; book <= kBookTableSize; ++book) {
    const Book& b = books_[book - 1];
    std::vector<std::uint8_t> out;
    std::size_t chapters = b.chapters.size();
    putU16(out, static_cast<std::uint32_t>(chapters));
    // Reserves the chapter table, whose entries are filled in as each block's start becomes known.
    // Entries are addressed by index, not by a kept pointer, since out moves as it grows.
    out.resize(kTableCountBytes + kChapterEntryBytes * chapters);
    for (std::size_t c = 0; c < chapters; ++c) {
      const Chapter& ch = b.chapters[c];
      std::size_t entryEnd = kTableCountBytes + kChapterEntryBytes * (c + 1);
      // Holds the distance from the end of this entry to its chapter block. With a 2-byte count,
      // 4-byte entries and two chapters, the first entry ends at 6 and the first block starts at
      // 10, so it stores 4.
      storeU32(&out[entryEnd - kChapterEntryBytes], static_cast<std::uint32_t>(out.size() - entryEnd));
      std::size_t block = out.size();
      std::size_t verses = ch.verses.size();
      putU16(out, static_cast<std::uint32_t>(verses));
      out.resize(block + kTableCountBytes + kVerseEntryBytes * (verses + 1));
      std::size_t tokens = out.size();
      // The entry after the last verse marks where that verse ends. With 2-byte entries and a
      // 2-byte count, two verses of 3 and 5 token bytes give the distances 4, 5 and 8, each
      // measured from the end of its own entry.
      for (std::size_t v = 0; v <= verses; ++v) {
        std::size_t end = block + kTableCountBytes + kVerseEntryBytes * (v + 1);
        std::int64_t offset = static_cast<std::int64_t>(out.size()) - static_cast<std::int64_t>(end);
        if (offset > kMaxVerseDistance) {
          error = std::string("chapter ") + bookAbbreviations[book - 1] + " " + std::to_string(c + 1) +
                  " too long for the book file format";
          return false;
        }
        storeU16(&out[end - kVerseEntryBytes], static_cast<std::uint32_t>(offset) & 0xFFFF);
        if (v == verses) break;
        for (const Token& t : ch.verses[v]) {
          if (t.word == UINT32_MAX) {
            out.push_back(t.value);
          } else {
            // The case code is in the top bits and the high byte goes first, so a word's first
            // byte is 0x40 or more and cannot be mistaken for a separator. Word number 5 with case
            // code 3 becomes 0xC0 0x05.
            putBigU16(out, (std::uint32_t{t.value} << kCaseCodeShift) | index[t.word]);
          }
        }
      }
      (void)tokens;
    }
    data.books.push_back(std::move(out));
  }

  std::string warning;
  if (!installDataSet(dir, data, error, warning)) return false;
  error = warning;
  return true;
}

}  // namespace

std::string bookFileNameFor(int book) { return bookFileName(kBookFileSets[0], book); }

// Letters after the apostrophe count towards the two but may have either case, so LORD's gives 1.
// A lone "I" has too few letters and gives 3, as does "A-B" because of its hyphen. The result is
// never 0, which keeps word tokens apart from separators.
int caseCodeOf(std::string_view word) {
  int letters = 0;
  bool hyphen = false;
  bool upperToApostrophe = true;
  bool beforeApostrophe = true;
  for (char c : word) {
    if (c == '-') hyphen = true;
    if (c == '\'') beforeApostrophe = false;
    if (isLetter(c)) {
      ++letters;
      if (beforeApostrophe && !isUpperLetter(c)) upperToApostrophe = false;
    }
  }
  if (letters >= 2 && !hyphen && upperToApostrophe) return 1;
  if (!word.empty() && isUpperLetter(word[0])) return 3;
  return 2;
}

void encodeOccurrenceStep(const VerseRef& from, const VerseRef& to, std::vector<std::uint8_t>& out) {
  // Differences wrap modulo 256, so a step back is stored as well as a step forward: from verse 31
  // to verse 1 is 226. The forms are tried from short to long and differ in the top bits of their
  // first byte, so a change to any range or to the order must match the decoder.
  auto delta = [](std::uint8_t a, std::uint8_t b) { return static_cast<std::uint8_t>(b - a); };
  auto signedDelta = [](std::uint8_t a, std::uint8_t b) {
    return static_cast<int>(static_cast<std::int8_t>(b - a));
  };
  std::uint8_t db = delta(from.book, to.book);
  std::uint8_t dc = delta(from.chapter, to.chapter);
  std::uint8_t dv = delta(from.verse, to.verse);
  int sv = signedDelta(from.verse, to.verse);
  int sc = signedDelta(from.chapter, to.chapter);
  if (db == 0) {
    if (dc == 0 && dv <= 0x3F) {
      out.push_back(static_cast<std::uint8_t>(0x80 | dv));
      return;
    }
    // From 1:20 to 2:5 the verse changes by -15, kept in six bits as 0x31, giving 0xF1 0x01.
    if (sv >= -32 && sv <= 31) {
      out.push_back(static_cast<std::uint8_t>(0xC0 | (static_cast<unsigned>(sv) & 0x3F)));
      out.push_back(dc);
      return;
    }
    // Takes verse changes too large for the form above: 119:1 to 119:100 gives 0x00 0x63, and 1:50
    // to 3:2 gives 0x02 0xD0.
    if (dc <= 0x3F) {
      out.push_back(dc);
      out.push_back(dv);
      return;
    }
  }
  if ((db == 1 || db == 2) && sc >= -64 && sc <= 63 && sv >= -16 && sv <= 15) {
    // The five-bit verse change is split, its lowest bit going to the top of the second byte. From
    // 3:10 to 1:5 of the next book, -5 is 11011 in binary, so the bytes are 0x4D and 0xFE.
    unsigned high = (static_cast<unsigned>(sv) >> 1) & 0x0F;  // arithmetic halving of a 5-bit value
    unsigned low = static_cast<unsigned>(sv) & 1;
    out.push_back(static_cast<std::uint8_t>(0x40 | (db == 2 ? 0x10 : 0) | high));
    out.push_back(static_cast<std::uint8_t>((low << 7) | (static_cast<unsigned>(sc) & 0x7F)));
    return;
  }
  // Also takes steps within a book that fit no shorter form. Here the verse comes before the
  // chapter: from 50:26 to 1:1 of the next book gives 0x61 0xE7 0xCF.
  if (db <= 0x0F) {
    out.push_back(static_cast<std::uint8_t>(0x60 | db));
    out.push_back(dv);
    out.push_back(dc);
    return;
  }
  // For a jump of 16 books or more, which no longer fits in four bits, the book change gets a byte
  // of its own.
  out.push_back(0x70);
  out.push_back(db);
  out.push_back(dv);
  out.push_back(dc);
}

bool buildIndex(FileHandle input, const std::string& dir, std::string& error) {
  Builder builder;
  InputLines lines(input);
  std::string line;
  int number = 0;
  for (;;) {
    const InputLines::Result got = lines.next(line);
    if (got == InputLines::Result::end) break;
    if (got == InputLines::Result::readError) {
      error = std::string("cannot read the input: ") + std::strerror(errno);
      return false;
    }
    // Counted before the length check, so that the message about a long line names that line.
    ++number;
    if (got == InputLines::Result::tooLong) {
      // What is wrong in the bytes read (NUL bytes of /dev/zero, CR-only
      // line ends) says more than the length.
      std::string clean;
      if (!builder.cleanLine(line, number, clean, error)) return false;
      error =
          "line " + std::to_string(number) + " is longer than " + std::to_string(kMaxInputLine) + " bytes";
      return false;
    }
    if (!builder.addLine(line, number, error)) return false;
  }
  return builder.write(dir, error);
}

// Lines given here do not pass through InputLines, so kMaxInputLine does not apply; the limits on
// words and verses in addLine still do.
bool buildIndexFromLines(const std::vector<std::string>& lines, const std::string& dir, std::string& error) {
  Builder builder;
  int number = 0;
  for (const std::string& line : lines) {
    ++number;
    if (!builder.addLine(line, number, error)) return false;
  }
  return builder.write(dir, error);
}

}  // namespace tolvar
