// Occurrence lists: loading a word's list from bible.ind and walking it.
#include "search/occurrences.h"

#include <cstring>

#include "core/notice.h"

namespace tolvar {

namespace {

// Decodes a word's delta-coded verse list, checks it and moves the word's cursor along it. Loading
// reads the length stored just before the list, copies the data and proves it is whole before the
// word gets a cursor. A verse has meaning only together with its read position, since each entry
// is relative to the one before, so code that moves the cursor sets both.
std::uint8_t s4(unsigned v) { return static_cast<std::uint8_t>((v & 0x08) ? v | 0xF0 : v); }
// Sign extension within a byte: 0x3F becomes 0xFF, and adding that to a byte field takes 1 away.
std::uint8_t s6(unsigned v) { return static_cast<std::uint8_t>((v & 0x20) ? v | 0xC0 : v); }
std::uint8_t s7(unsigned v) { return static_cast<std::uint8_t>((v & 0x40) ? v | 0x80 : v); }

}  // namespace

bool decodeLongOccurrence(const std::uint8_t* data, std::size_t length, std::size_t& position,
                          VerseRef& verse) {
  if (position >= length) return false;
  const std::uint8_t* b = data + position;
  std::uint8_t b0 = b[0];
  std::size_t n = occurrenceEntryLength(b0);
  // Checked before any byte after b0 is read; the subtraction cannot wrap because position is
  // below length here.
  if (n > length - position) return false;
  // The cast back to a byte is what makes the sign-extended deltas work as subtraction.
  auto add = [](std::uint8_t& field, unsigned delta) { field = static_cast<std::uint8_t>(field + delta); };
  if (b0 >= 0xC0) {
    add(verse.chapter, b[1]);
    add(verse.verse, s6(b0 & 0x3F));
  } else if (b0 >= 0x80) {
    add(verse.verse, b0 & 0x3F);
  } else if (b0 < 0x40) {
    add(verse.chapter, b0 & 0x3F);
    add(verse.verse, b[1]);
  } else if (b0 < 0x60) {
    add(verse.book, (b0 & 0x10) ? 2 : 1);
    add(verse.chapter, s7(b[1] & 0x7F));
    // For 4F 7F, s4 gives 0xFF, doubled to 510; verse 3 + 510 is 513, whose low byte is 1, so the
    // verse drops by 2.
    add(verse.verse, static_cast<unsigned>(2 * s4(b0 & 0x0F)) + (b[1] >> 7));
  } else if (b0 < 0x70) {
    add(verse.book, b0 & 0x0F);
    add(verse.chapter, b[2]);
    add(verse.verse, b[1]);
  } else if (b0 < 0x78) {
    add(verse.book, b[1]);
    add(verse.chapter, b[3]);
    add(verse.verse, b[2]);
  } else if (b0 < 0x7C) {
    add(verse.book, b[1]);
    add(verse.chapter, b[4]);
    add(verse.verse, b[2]);
  } else if (b0 < 0x7E) {
    add(verse.book, b[1]);
    add(verse.chapter, b[4]);
    add(verse.verse, b[2]);
  } else {
    add(verse.book, b[1]);
    add(verse.chapter, b[5]);
    add(verse.verse, b[3]);
  }
  position += n;
  return true;
}

bool occurrenceDataIsWhole(const std::uint8_t* data, std::size_t length) {
  constexpr std::uint64_t kTopBits = 0xC0C0C0C0C0C0C0C0u;
  constexpr std::uint64_t kOneByteEntries = 0x8080808080808080u;
  std::size_t position = 0;
  while (position < length) {
    // Eight bytes that are all one-byte entries (most of a common word's
    // list) end on an entry boundary: they are passed at once.
    if (length - position >= 8) {
      std::uint64_t bytes;
      std::memcpy(&bytes, data + position, 8);
      // The mask is the same for each byte, so the byte order of the machine does not matter.
      if ((bytes & kTopBits) == kOneByteEntries) {
        position += 8;
        continue;
      }
    }
    std::size_t n = occurrenceEntryLength(data[position]);
    // A lone C1 at the end needs two bytes but has one, so the data is not whole.
    if (n > length - position) return false;
    position += n;
  }
  return true;
}

bool loadOccurrenceList(WordTable& table, WordRecord& word) {
  BufferedFile* file = table.concordance();
  const FileBytes* image = table.indexBytes();
  if (file == nullptr && image == nullptr) return false;
  std::int32_t offset = word.fileOffset;
  MemoryCharge charge = table.chargeOrPurge(sizeof(OccurrenceCursor));
  if (!charge) return false;
  const std::int64_t size = image != nullptr ? static_cast<std::int64_t>(image->size()) : file->fileSize();
  std::uint16_t length = 0;
  if (image != nullptr) {
    if (offset >= 2 && offset <= size) length = loadU16(image->data() + offset - 2);
  } else {
    file->seek(offset - 2, 0);
    length = readU16(*file);
  }
  // An image offset outside the file left length at 0 and is caught here; the sum is taken in 64
  // bits so that it cannot overflow.
  if (offset < 2 || length > kMaxOccurrenceData || std::int64_t{offset} + length > size) {
    fatalError("Damaged bible.ind");
  }
  MemoryBlock data = table.allocateOrPurge(length);
  if (!data) return false;
  if (image != nullptr) {
    if (length > 0) std::memcpy(data.data(), image->data() + offset, length);
  } else {
    file->seek(offset, 0);
    if (length > 0) file->read(data.data(), length);
  }
  // After this check a walk can take a failed decode as the end of the list.
  if (!occurrenceDataIsWhole(data.data(), length)) fatalError("Damaged bible.ind");
  auto cursor = std::make_unique<OccurrenceCursor>();
  cursor->verse = VerseRef{};
  cursor->readPosition = 0;
  cursor->data = std::move(data);
  cursor->fileOffset = offset;
  cursor->dataLength = length;
  cursor->charge = std::move(charge);
  // Attached last, so that none of the failure returns above leaves a half-filled cursor on the
  // word.
  word.cursor = std::move(cursor);
  return true;
}

bool resumeAfterPurge(WordRecord& word) {
  if (!word.resumePending || !word.loaded()) return false;
  // Cleared before the position is judged, so a noted place is tried only once.
  word.resumePending = false;
  OccurrenceCursor& cursor = *word.cursor;
  // The data is the same as before the purge, so the position noted then is
  // an entry boundary of it; a cursor already past it stays.
  if (word.resumePosition > cursor.dataLength || word.resumePosition <= cursor.readPosition) return false;
  cursor.verse = word.resumeVerse;
  cursor.readPosition = word.resumePosition;
  return true;
}

void rewind(WordTable& table, WordRecord& word) {
  // Otherwise a later loadToResume could jump ahead to the place noted before the purge.
  word.resumePending = false;
  if (!loadOccurrences(table, word)) return;
  word.cursor->verse = VerseRef{};
  word.cursor->readPosition = 0;
}

// Goes one entry too far, then steps back by restoring the saved pair. With entries at 1:1 and 1:3
// of a book and target 1:2, it stops on 1:3 and returns to 1:1, so the next step delivers 1:3. It
// searches forward from where the cursor stands, so an earlier target needs a rewind first.
void seekBefore(WordTable& table, WordRecord& word, const VerseRef& target, const VerseRef& backMark) {
  VerseRef previous{};
  if (!loadOccurrences(table, word)) return;
  std::uint16_t saved = 0;
  for (;;) {
    previous = word.cursor->verse;
    saved = word.cursor->readPosition;
    if (!nextOccurrence(table, word, backMark)) break;
    if (orderKey(word.cursor->verse) >= orderKey(target)) break;
  }
  word.cursor->verse = previous;
  word.cursor->readPosition = saved;
}

}  // namespace tolvar
