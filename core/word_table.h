// The concordance word table: the book file list and the sorted vocabulary of
// bible.ind, one record per word, found by binary search. A word's position
// in the table is its number in the scripture text files. Each word's
// occurrence data stays in the file until a search loads it; loaded data can
// be released wholesale (purge) when memory runs short.
//
// The table is filled in one of two ways. load reads the whole vocabulary
// into records at once, for the full-screen program, whose word list shows
// any part of it. openLazily, for the command-line search, which asks for a
// few words, keeps the file's bytes (mapped) and makes a record only when it
// is first asked for; the entries are found through the offsets of the
// companion file bible.ofs (core/word_offsets.h) when it matches, else
// through one walk over the entries that makes no records.
//
// bible.ind (integers little-endian), read from the start:
//
//   offset  width  field
//   0       2      book count B (1 to 255)
//   2       ...    B file names, each zero-terminated, 1 to 3 characters
//   ...     4      word count W (1 to 16384)
//   ...     ...    W word entries, sorted (see compareWords):
//             +0   2      text length L (1 to 2047)
//             +2   L      text in lower case, no terminator
//             +2+L 2      frequency
//             +4+L 2      occurrence data length D (0 to 32767)
//             +6+L D      occurrence data (search/occurrences.h)
//
// Worked example: the one verse "Gen 1:1 In God." gives two book files
// "b01" and "b02" (B = 2 for brevity) and the words god and in:
//
//   02 00  62 30 31 00  62 30 32 00           B = 2, "b01", "b02"
//   02 00 00 00                               W = 2
//   03 00 67 6f 64  01 00  02 00  40 81       "god", frequency 1, D = 2
//   02 00 69 6e     01 00  02 00  40 81       "in",  frequency 1, D = 2
//
// The location of "god" is offset 23, the byte after its data length.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/buffered_file.h"
#include "core/memory.h"
#include "core/os_file.h"
#include "core/verse_ref.h"

namespace tolvar {

constexpr std::uint32_t kMaxWords = 16384;           // word numbers have 14 bits
constexpr std::uint16_t kMaxWordLength = 2047;       // text length L
constexpr std::uint16_t kMaxOccurrenceData = 32767;  // data length D
constexpr std::size_t kMaxBookFileName = 3;
constexpr int kMaxBooks = 255;
constexpr std::size_t kStringPoolBlock = 2048;
// The records a lazily filled table makes room for at a time.
constexpr std::uint32_t kRecordChunk = 64;
// The largest bible.ind openLazily takes: 2 GiB, the reach of a record's
// 32-bit file offset.
constexpr std::size_t kMaxConcordanceBytes = std::size_t{1} << 31;

// Whether a name from the book file list is one that readers take: not
// empty, and not leading out of the current folder (no '/').
bool acceptableBookFileName(std::string_view name);

// Compares two word texts in the vocabulary's order: byte by byte after
// folding a to z to upper case, unsigned; a text sorts before every longer
// text that starts with it. Negative, 0 or positive like strcmp.
int compareWords(std::string_view a, std::string_view b);

// The in-memory occurrence list of a loaded word and the cursor that walks
// it (search/occurrences.h has the operations). Owned by its word record.
struct OccurrenceCursor {
  VerseRef verse;                  // where the cursor stands; (0,0,0) before the first entry
  std::uint16_t readPosition = 0;  // index into data of the next byte to decode
  MemoryBlock data;                // the occurrence data, dataLength bytes
  std::int32_t fileOffset = 0;     // the word's file offset, given back on purge
  std::uint16_t dataLength = 0;    // D
  MemoryCharge charge;             // what the cursor itself costs
};

// One word of the vocabulary. Records never move: they are referred to by
// pointer everywhere (the current word, list nodes, phrase tables).
struct WordRecord {
  const char* text = nullptr;                // lower-case text, zero-terminated, in the string pool
  std::uint16_t length = 0;                  // L
  std::uint16_t frequency = 0;               // from the file
  std::int32_t fileOffset = 0;               // start of the occurrence data in bible.ind
  std::unique_ptr<OccurrenceCursor> cursor;  // set while the occurrence data is loaded
  // Where the cursor stood when a purge released the list, for the searches
  // that go on across the purge (resumeAfterPurge, search/occurrences.h):
  // the list itself comes back at its start.
  bool resumePending = false;
  VerseRef resumeVerse{};
  std::uint16_t resumePosition = 0;

  bool loaded() const { return cursor != nullptr; }
  std::string_view view() const { return {text, length}; }
};

class WordTable {
 public:
  // An empty table (no books, no words) charging its memory to account.
  explicit WordTable(MemoryAccount& account = programMemory());
  WordTable(const WordTable&) = delete;
  WordTable& operator=(const WordTable&) = delete;

  ~WordTable();

  // The concordance file the table reads from (not owned; must stay open).
  void attach(BufferedFile* concordance) { concordance_ = concordance; }
  // The attached file; nullptr for a table filled by openLazily.
  BufferedFile* concordance() const { return concordance_; }

  // Reads the book count and the book file names from offset 0 of the
  // concordance. Fatal "Too Little Memory" when the list cannot be charged,
  // "Damaged bible.ind" for a count or name outside the format.
  void loadBookFiles();
  int bookCount() const { return static_cast<int>(bookFiles_.size()); }
  // The text file name of book 1..bookCount(); nullptr for other numbers.
  const char* bookFileName(int book) const;

  // Reads the vocabulary, continuing where loadBookFiles stopped, with the
  // progress meter "Loading data files" (i / 128 per cent at every 128th
  // word). Fatal "Too little memory" (records) or "Too Little memory" (string
  // pool) when memory runs out; "Damaged bible.ind" for a count, length or
  // offset outside the format or the file. Call once.
  void load();
  std::uint32_t count() const { return count_; }

  // Instead of attach, loadBookFiles and load: fills the table lazily from
  // index, the whole of bible.ind, which the table keeps; companion is the
  // whole of bible.ofs, or nullptr when there is none. Reads the book file
  // list and the word count at once, with loadBookFiles's and load's checks
  // and messages. The entry offsets come from the companion when it matches
  // index (matchWordOffsets); otherwise, silently, from a walk over the
  // entries with load's checks ("Damaged bible.ind"), no progress meter.
  // From then on a record is made, as an object that never moves, the
  // first time recordAt, findNearest or clampRecord reaches it, also through
  // the const recordAt, after its entry passes load's checks and, with the
  // companion's offsets, the check that it ends where the next recorded
  // entry starts; an entry that fails that one sends the table to the walk
  // (fatal "Damaged bible.ind" if a record already made does not lie where
  // the walk puts it). Charged to the account: copies of the files' bytes
  // (not mappings), the walk's offsets, room for the records kRecordChunk at
  // a time, and the texts; running out is fatal with load's messages. The
  // loaded occurrence lists are copied from index. Call once, on an empty
  // table.
  void openLazily(std::unique_ptr<FileBytes> index, std::unique_ptr<FileBytes> companion);
  // Whether the table was filled by openLazily; and whether its entries are
  // found through the companion's offsets (false after a fall back to the walk).
  bool lazy() const { return lazy_ != nullptr; }
  bool usesCompanion() const;
  // The whole of bible.ind for a table filled by openLazily, else nullptr.
  const FileBytes* indexBytes() const;

  // The record with a 0-based index; nullptr if the index is not below count().
  WordRecord* recordAt(std::uint32_t index);
  const WordRecord* recordAt(std::uint32_t index) const;
  // The index of a record of this table (a lookup among the record chunks
  // made so far for a lazily filled table).
  std::uint32_t indexOf(const WordRecord* record) const;

  // Binary search that halves its step rounding up and stops at step 1,
  // without comparing the last position reached: returns the exact word when
  // the vocabulary has it (any letter case), otherwise a record next to the
  // text's place, on either side. nullptr only when the table is empty.
  WordRecord* findNearest(std::string_view text);

  // The record at a position counted in whole records (for scrolling by one
  // or seven words): before the first gives the first, at or after the end
  // the last. nullptr only when the table is empty.
  WordRecord* clampRecord(std::int64_t index);
  // clampRecord(indexOf(from) + by).
  WordRecord* moveRecord(const WordRecord* from, std::int64_t by);

  // Allocates from the account; on failure purges, when no purge has been
  // made in this command yet, and tries again. An empty block when even that
  // fails, with the message "Search pattern too big for memory" (once for
  // each failed call).
  MemoryBlock allocateOrPurge(std::size_t bytes);
  // The same for a charge (objects allocated normally, counted against the limit).
  MemoryCharge chargeOrPurge(std::size_t bytes);
  // chargeOrPurge for a caller that reports a failure in its own words: no
  // message.
  MemoryCharge chargeOrPurgeQuietly(std::size_t bytes);

  // Releases every loaded occurrence list and its cursor, in index order,
  // noting in each record where its cursor stood. A second purge in the same
  // command shows "Search pattern too big for memory" and releases nothing.
  // Any cursor pointer held across a call that may purge is left dangling:
  // hold word records, never cursors.
  void purge();
  // Ends a command: the next purge may release again.
  void endCommand() { purging_ = false; }
  bool purging() const { return purging_; }

  MemoryAccount& account() { return account_; }

 private:
  // Word texts, each zero-terminated, in blocks of kStringPoolBlock bytes
  // allocated from an account.
  class TextPool {
   public:
    // Room for length bytes and a terminator; nullptr when no block can be had.
    char* take(MemoryAccount& account, std::uint16_t length);

   private:
    bool addBlock(MemoryAccount& account);

    std::vector<MemoryBlock> blocks_;
    std::uint8_t* block_ = nullptr;  // the last block's bytes
    std::size_t free_ = 0;           // bytes still free at the bottom of the last block
  };
  // The state of a table filled by openLazily (word_table.cpp).
  class LazyVocabulary;

  // The purge of allocateOrPurge and chargeOrPurge: false (nothing released)
  // when this command has purged already.
  bool purgeForRoom();

  MemoryAccount& account_;
  BufferedFile* concordance_ = nullptr;
  std::vector<std::string> bookFiles_;
  MemoryCharge bookFilesCharge_;
  std::unique_ptr<WordRecord[]> records_;
  MemoryCharge recordsCharge_;
  std::uint32_t count_ = 0;
  TextPool pool_;
  std::unique_ptr<LazyVocabulary> lazy_;
  bool purging_ = false;
};

}  // namespace tolvar
