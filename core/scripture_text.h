// The scripture text files: one file per book (named by the book file list
// of bible.ind), holding every verse as tokens. This reads a verse into the
// 1,024-byte verse buffer and turns its tokens back into words.
//
// Scripture text file (integers little-endian):
//
//   offset                 width  field
//   0                      2      chapter count N (at most 255)
//   2 + 4(c-1), c = 1..N   4      signed distance from the end of this entry
//                                 (2 + 4c) to the block of chapter c
//   block + 0              2      verse count M (at most 255)
//   block + 2 + 2(v-1),    2      signed distance from the end of this entry
//     v = 1..M+1                  to the first token byte of verse v; entry
//                                 M+1 marks the end of verse M
//
// Verse v's tokens are offset(v+1) - offset(v) + 2 bytes (at most 1,022):
//   0x00-0x3F  one byte: that character (punctuation, digits, ...)
//   0x40-0xFF  two bytes, big-endian: bits 15-14 the case code (1 all upper
//              case, 2 all lower case, 3 first letter upper case), bits 13-0
//              the word's index in the word table.
// Spaces are not stored. The value 0xFFFF ends a verse in the buffer; it is
// not stored in the file.
//
// The open file is read through a window: a read that the window does not
// cover fills it with the bytes from there on (as many as it holds), so that
// a chapter's verse table and its first verses come in one system read, and
// reading verse after verse costs one read per window. Every offset and
// length is checked against the file's size before the window is used.
//
// Worked example: a book of one chapter with the verses "In God." and
// "Amen." (words: amen 0, god 1, in 2):
//
//   01 00        N = 1
//   00 00 00 00  chapter 1 block right after this entry, at offset 6
//   02 00        M = 2
//   04 00        verse 1 starts 4 bytes after this entry (offset 14)
//   07 00        verse 2 starts 7 bytes after this entry (offset 19)
//   08 00        verse 2 ends 8 bytes after this entry (offset 22)
//   c0 02 c0 01 2e   verse 1: "In" (code 3), "God" (code 3), "."
//   c0 00 2e         verse 2: "Amen" (code 3), "."
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/os_file.h"
#include "core/verse_ref.h"
#include "core/word_table.h"

namespace tolvar {

// The fields of the book file's tables above, for its reader and its builder.
constexpr int kTableCountBytes = 2;    // the chapter count N, a block's verse count M
constexpr int kChapterEntryBytes = 4;  // an entry of the chapter table
constexpr int kVerseEntryBytes = 2;    // an entry of a block's verse table
// The farthest a verse entry's signed 16-bit distance reaches.
constexpr std::int64_t kMaxVerseDistance = INT16_MAX;
// The tokens: bytes below kFirstWordByte are separators; a word token holds
// its case code from bit kCaseCodeShift on and the word's index below it.
constexpr std::uint8_t kFirstWordByte = 0x40;
constexpr int kCaseCodeShift = 14;
constexpr std::uint16_t kWordIndexMask = 0x3FFF;

constexpr std::size_t kVerseBufferSize = 1024;
constexpr std::size_t kMaxVerseTokens = kVerseBufferSize - 2;
constexpr std::uint16_t kVerseEnd = 0xFFFF;
// The window onto the open book file (a few verses' worth: a larger one
// costs more to fill than it saves when a search tests verses far apart).
constexpr std::size_t kBookWindow = 8192;

// How readVerse takes the reference it is given.
enum class VerseCheck {
  trusted,  // the reference names a verse that exists
  checked,  // the reference may name a verse that does not exist
};

// What nextWordNumber returns at the end of a verse: no word has it.
constexpr std::uint32_t kNoWordNumber = 0xFFFFFFFF;

class ScriptureText {
 public:
  // No file open yet (the open name is "zzz", which matches no file).
  // window: the bytes of the window onto the open file (0: every read goes
  // to the file, for exactly the bytes it needs).
  explicit ScriptureText(WordTable& words, std::size_t window = kBookWindow);
  ~ScriptureText();
  ScriptureText(const ScriptureText&) = delete;
  ScriptureText& operator=(const ScriptureText&) = delete;

  // The tokens of the verse ref names, followed by 0xFF 0xFF, in the verse
  // buffer (valid until the next read). Opens the book's file when another
  // book's file is open; "Unable to open bible textfile" if that fails.
  // Checked: a chapter or verse of 255 becomes the last one; a chapter or
  // verse that does not exist (0 included) is set to 0 and nullptr is
  // returned; nullptr with chapter 0 also when the file is not open.
  // Trusted: if the reference does not exist after all, or the file is not
  // open, the result is an empty verse (just the end).
  // Book 0 is fatal ("Internal error : Book Accounting"), and so is a file
  // whose tables or tokens are outside the format ("Damaged bible textfile
  // <name>"). A book beyond the book file list is treated like a file that
  // cannot be opened, without the message.
  const std::uint8_t* readVerse(VerseRef& ref, VerseCheck check);

  // Reads tokens at position (advanced past them): separators before the
  // next word are appended to separators; returns the word's record and sets
  // caseCode, or nullptr at the end of the verse. position must lie in a
  // verse returned by readVerse.
  WordRecord* nextWord(const std::uint8_t*& position, std::string& separators, int& caseCode) const;
  // The same for a reader that only tells words apart: skips the separators
  // and returns the next word's number (its index in the word table), or
  // kNoWordNumber at the end of the verse, without making the word's record
  // (which a lazily filled word table would first have to read).
  std::uint32_t nextWordNumber(const std::uint8_t*& position) const;

  WordTable& words() const { return words_; }
  // The name of the file now open ("zzz" before the first read).
  const std::string& openName() const { return openName_; }
  // Closes the file now open, if any; the next read opens its book's file.
  void close();

 private:
  bool readAt(std::int64_t offset, void* destination, std::size_t count);
  bool readFromFile(std::int64_t offset, void* destination, std::size_t count);
  void readChapterTable();
  void readVerseTable(std::uint8_t chapter);
  [[noreturn]] void damaged() const;
  const std::uint8_t* emptyVerse();

  WordTable& words_;
  std::string openName_{"zzz"};
  FileHandle handle_ = kNoFile;
  std::int64_t fileSize_ = 0;
  // windowLength_ bytes of the open file from windowStart_ (none when 0).
  std::vector<std::uint8_t> window_;
  std::int64_t windowStart_ = 0;
  std::size_t windowLength_ = 0;
  // The open file's chapter table and the verse table of the chapter read
  // last, kept so that reading verse after verse costs one read each.
  bool chapterTableRead_ = false;
  std::vector<std::int64_t> chapterBlocks_;
  std::uint8_t tableChapter_ = 0;  // 0: no verse table kept
  std::int64_t tableBlock_ = 0;
  std::vector<std::int16_t> verseOffsets_;
  std::uint8_t buffer_[kVerseBufferSize] = {};
};

// Appends a word's text as its case code asks: the first character in upper
// case for codes 1 and 3, the others in upper case for code 1; an apostrophe
// after the first character is copied unchanged; everything else in lower case.
void appendWordText(const WordRecord& record, int caseCode, std::string& output);

}  // namespace tolvar
