// Verse references (book, chapter, verse), their order, the two book tables,
// the lookup of book abbreviations, the formatting of a reference as text and
// the parsing of a reference typed by the user.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tolvar {

// A place in the Bible. Each field is one unsigned byte: 0 means before the
// first; 255 given to a lookup means the last. (255, 0, 0) marks an exhausted
// word in a search; (0, 0, 0) is where an occurrence cursor starts. Stored in
// files as these three bytes in this order.
struct VerseRef {
  std::uint8_t book = 0;
  std::uint8_t chapter = 0;
  std::uint8_t verse = 0;

  friend bool operator==(const VerseRef&, const VerseRef&) = default;
};
static_assert(sizeof(VerseRef) == 3);

constexpr int kBookTableSize = 66;         // books named by the tables below
constexpr VerseRef firstVerse{1, 1, 1};    // Genesis 1:1
constexpr VerseRef lastVerse{66, 22, 21};  // Revelation 22:21
constexpr VerseRef noVerse{255, 0, 0};     // beyond every real verse

// Plain assignment of the three bytes.
void set(VerseRef& ref, std::uint8_t book, std::uint8_t chapter, std::uint8_t verse);
void copy(VerseRef& destination, const VerseRef& source);
// All three bytes equal, or not.
bool equal(const VerseRef& a, const VerseRef& b);
bool notEqual(const VerseRef& a, const VerseRef& b);
// True if a comes before b: book, then chapter, then verse, as unsigned bytes.
bool less(const VerseRef& a, const VerseRef& b);

// Full book names indexed by book number; entry 0 is "zzz".
extern const char* const bookNames[kBookTableSize + 1];
// Abbreviations in book order (entry 0 is Genesis), ended by the entry "zzz".
extern const char* const bookAbbreviations[kBookTableSize + 1];
constexpr std::size_t kMaxAbbreviationLength = 4;

// Full name of a book; "zzz" for 0 and for numbers beyond the table.
const char* bookName(int book);

// 1-based number of the first abbreviation equal to text ignoring the case of
// a to z, or 0. The end marker is compared exactly first, so "zzz" gives 0.
int bookByAbbreviation(std::string_view text);

// How much of a reference formatReference writes.
enum class ReferenceForm {
  verseOnly,        // "<verse>:"
  chapterAndVerse,  // "<chapter>:<verse>:"
  full,             // "<name> <chapter>:<verse> "
};

// The reference as text in a 40-character buffer owned by this routine and
// overwritten by the next call, in the given form.
const char* formatReference(const VerseRef& ref, ReferenceForm form);
// The full form without its closing space, as a sentence names a verse:
// "Genesis 1:2".
std::string verseName(const VerseRef& ref);
constexpr std::size_t kReferenceTextSize = 40;

// The book a typed book part names: bookByAbbreviation for a text of at most
// four characters, else (or when that finds none) the abbreviations people
// commonly write that the table lacks (Ps, Phm, Ob, Jas, 1Cor, Matt, ...),
// ignoring case. 0 when none names it.
int bookByCommonAbbreviation(std::string_view text);

enum class ReferenceParse { ok, invalidFormat, unknownBook };

// Reads "Book Chapter:Verse" as typed into the reference dialog: leading
// spaces, a book up to the first space (a table abbreviation, or one of the
// common abbreviations of bookByCommonAbbreviation; a number 1 to 3 may stand
// apart from the name, as in "1 Cor"), a chapter of 1 to 4 characters ended
// by ':', ' ' or 'v', a verse. Chapter and verse are read like atoi and must
// lie between 1 and 255; a chapter with no verse after it ("Ps 23") means
// verse 1. On ok, ref holds (book, chapter, verse) (not yet settled);
// otherwise ref is unchanged. invalidFormat is checked before the book is
// looked up.
ReferenceParse parseReference(std::string_view text, VerseRef& ref);

}  // namespace tolvar
