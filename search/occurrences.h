// Occurrence lists: a word's verses, loaded from bible.ind on first use and
// walked with the cursor that its word record owns. Every user of a word
// shares that one cursor. A walk is bounded by a back mark held by the
// caller: an entry beyond it ends the walk.
//
// Occurrence data (the D bytes of a word entry in bible.ind): entries that
// each change the previous verse into the next, starting from (0, 0, 0).
// Additions are to the unsigned bytes and wrap; s4/s6/s7 are 4/6/7-bit
// two's-complement fields; 16-bit values are little-endian and only their
// low byte counts. b0 is the entry's first byte, b1... the following ones.
//
//   b0         bytes  book            chapter         verse
//   0x80-0xBF  1      -               -               + (b0 & 0x3F)
//   0xC0-0xFF  2      -               + b1            + s6(b0 & 0x3F)
//   0x00-0x3F  2      -               + (b0 & 0x3F)   + b1
//   0x40-0x5F  2      + 1 (+ 2 if     + s7(b1 & 0x7F) + 2 * s4(b0 & 0x0F)
//                     b0 bit 4)                         + (b1 bit 7)
//   0x60-0x6F  3      + (b0 & 0x0F)   + b2            + b1
//   0x70-0x77  4      + b1            + b3            + b2
//   0x78-0x7B  5      + b1            + b4            + (b2,b3)
//   0x7C-0x7D  6      + b1            + (b4,b5)       + (b2,b3)
//   0x7E-0x7F  7      + (b1,b2)       + (b5,b6)       + (b3,b4)
//
// Worked example: 40 81 81 c1 01 4f 7f gives Genesis 1:1 (40 81: book + 1,
// chapter + 1, verse + 1), Genesis 1:2 (81), Genesis 2:3 (c1 01: chapter + 1,
// verse + 1) and Exodus 1:1 (4f 7f: book + 1, chapter - 1, verse - 2).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/verse_ref.h"
#include "core/word_table.h"

namespace tolvar {

// Bytes of the entry that starts with b0 (1 to 7), by table.
constexpr std::array<std::uint8_t, 256> kOccurrenceEntryLengths = [] {
  std::array<std::uint8_t, 256> lengths{};
  for (unsigned b0 = 0; b0 < 256; ++b0) {
    lengths[b0] = b0 >= 0xC0   ? 2
                  : b0 >= 0x80 ? 1
                  : b0 < 0x60  ? 2
                  : b0 < 0x70  ? 3
                  : b0 < 0x78  ? 4
                  : b0 < 0x7C  ? 5
                  : b0 < 0x7E  ? 6
                               : 7;
  }
  return lengths;
}();
inline std::size_t occurrenceEntryLength(std::uint8_t b0) { return kOccurrenceEntryLengths[b0]; }

// The full decoder, for any entry: decodeOccurrence hands it every entry
// but the one-byte one.
bool decodeLongOccurrence(const std::uint8_t* data, std::size_t length, std::size_t& position,
                          VerseRef& verse);

// The one-byte entry, 10dddddd: the verse moves on d within the chapter.
inline bool isOneByteOccurrence(std::uint8_t b0) { return (b0 & 0xC0) == 0x80; }
inline std::uint8_t oneByteVerseStep(std::uint8_t b0) { return b0 & 0x3F; }

// Decodes the entry at data[position] into verse and advances position.
// False (nothing changed) if position is at the end or the entry does not
// fit in length bytes. The one-byte entry (the next verse of the chapter,
// most entries of a common word) is decoded here, inline in the walks.
inline bool decodeOccurrence(const std::uint8_t* data, std::size_t length, std::size_t& position,
                             VerseRef& verse) {
  if (position >= length) return false;
  const std::uint8_t b0 = data[position];
  if (!isOneByteOccurrence(b0)) return decodeLongOccurrence(data, length, position, verse);
  verse.verse = static_cast<std::uint8_t>(verse.verse + oneByteVerseStep(b0));
  ++position;
  return true;
}

// True if the data is a whole number of entries.
bool occurrenceDataIsWhole(const std::uint8_t* data, std::size_t length);

// The order of verse references as one number: a comes before b (book,
// then chapter, then verse) exactly when orderKey(a) < orderKey(b). The walks
// compare verses this way, inline.
inline std::uint32_t orderKey(const VerseRef& v) {
  return (std::uint32_t{v.book} << 16) | (std::uint32_t{v.chapter} << 8) | v.verse;
}
inline VerseRef fromOrderKey(std::uint32_t key) {
  return VerseRef{static_cast<std::uint8_t>(key >> 16), static_cast<std::uint8_t>(key >> 8),
                  static_cast<std::uint8_t>(key)};
}

// loadOccurrences for a word whose list is not in memory.
bool loadOccurrenceList(WordTable& table, WordRecord& word);

// Makes sure the word's list is in memory with its cursor (before the first
// entry after loading); true on success. False when memory runs out even
// after a purge (the word stays unloaded). Fatal "Damaged bible.ind" when the
// data in the file is not what the vocabulary said.
inline bool loadOccurrences(WordTable& table, WordRecord& word) {
  return word.loaded() || loadOccurrenceList(table, word);
}

// For a word whose list a purge released and a load brought back at its
// start: moves the cursor on to where it stood when the list was released,
// so that a search running across the purge goes on where it was. True when
// it moved the cursor; false when the list was not released since the word
// was last rewound, is not loaded, or already stands further on.
bool resumeAfterPurge(WordRecord& word);

// loadOccurrences for a walk that goes on from where the word stood: a list
// that a purge released is brought back to that place (resumeAfterPurge).
// The searches (the main menu's Next, the matcher) load their words this way.
inline bool loadToResume(WordTable& table, WordRecord& word) {
  if (!loadOccurrences(table, word)) return false;
  resumeAfterPurge(word);
  return true;
}

// Loads the list and puts the cursor before the first entry (a pending
// resume after a purge is dropped: the walk starts again on purpose).
void rewind(WordTable& table, WordRecord& word);

// Decodes one entry; true if there was one and the verse reached is not
// after backMark (a verse beyond it stays in the cursor). False at the end of
// the data or when the list cannot be loaded.
inline bool nextOccurrence(WordTable& table, WordRecord& word, const VerseRef& backMark) {
  if (!loadOccurrences(table, word)) return false;
  OccurrenceCursor& c = *word.cursor;
  std::size_t position = c.readPosition;
  if (!decodeOccurrence(c.data.data(), c.dataLength, position, c.verse)) return false;
  c.readPosition = static_cast<std::uint16_t>(position);
  return orderKey(c.verse) <= orderKey(backMark);
}

// Moves forward while the cursor's verse is before target, as nextOccurrence
// would, stopping at the end of the data or at a verse after backMark (which
// stays in the cursor); returns true if the verse then differs from target
// (the word does not occur there), false if the word occurs in target.
// Loads the list first if it is not loaded; true if that fails.
//
// The matcher tests every candidate verse against the restricters and the
// eliminators with this walk, which for a pattern with common words decodes
// tens of thousands of entries per search; so it is inline and works on the
// verse as its order key and on a copy of the position, both kept in
// registers. The one-byte entry (the verse moves on within the chapter, most
// entries of a common word) is decoded on the key itself, every other entry
// by the full decoder.
inline bool advanceTo(WordTable& table, WordRecord& word, const VerseRef& target, const VerseRef& backMark) {
  if (!loadOccurrences(table, word)) return true;
  OccurrenceCursor& cursor = *word.cursor;
  const std::uint32_t wanted = orderKey(target);
  const std::uint32_t last = orderKey(backMark);
  const std::uint8_t* data = cursor.data.data();
  const std::size_t length = cursor.dataLength;
  std::size_t position = cursor.readPosition;
  std::uint32_t key = orderKey(cursor.verse);
  while (key < wanted && position < length) {
    const std::uint8_t b0 = data[position];
    if (isOneByteOccurrence(b0)) {
      // The verse byte of the key moves on, wrapping as the byte does.
      key = (key & 0xFFFF00u) | ((key + oneByteVerseStep(b0)) & 0xFFu);
      ++position;
    } else {
      VerseRef verse = fromOrderKey(key);
      std::size_t next = position;
      if (!decodeLongOccurrence(data, length, next, verse)) break;
      position = next;
      key = orderKey(verse);
    }
    if (key > last) break;
  }
  cursor.readPosition = static_cast<std::uint16_t>(position);
  cursor.verse = fromOrderKey(key);
  return cursor.verse != target;
}

// Places the cursor so that the next nextOccurrence delivers the first
// occurrence at or after target.
void seekBefore(WordTable& table, WordRecord& word, const VerseRef& target, const VerseRef& backMark);

}  // namespace tolvar
