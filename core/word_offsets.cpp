// The vocabulary read from bible.ind's bytes, and its companion of entry
// offsets (word_offsets.h).
#include "core/word_offsets.h"

#include <algorithm>
#include <cstring>

#include "core/byte_order.h"
#include "core/word_table.h"

namespace tolvar {

namespace {

// The fields of a vocabulary entry other than its text: the text length,
// the frequency and the data length.
constexpr std::size_t kEntryHeader = 6;
constexpr std::size_t kWordCountBytes = 4;

}  // namespace

// Unsigned arithmetic wraps, which gives the sums modulo 2^32 without a further step. Empty input
// returns 1: A keeps its start value and B stays 0.
std::uint64_t wordOffsetsChecksum(const std::uint8_t* bytes, std::size_t size) {
  std::uint32_t a = 1;
  std::uint32_t b = 0;
  std::size_t at = 0;
  // Four words at a time: after w0..w3, A has grown by their sum and B by
  // 4A + 4 w0 + 3 w1 + 2 w2 + w3 (A as it was before them), which the
  // processor works out with fewer steps that wait for each other.
  for (; at + 16 <= size; at += 16) {
    const std::uint32_t w0 = loadU32(bytes + at), w1 = loadU32(bytes + at + 4);
    const std::uint32_t w2 = loadU32(bytes + at + 8), w3 = loadU32(bytes + at + 12);
    // B has to be updated before A, because the formula uses A as it was before these four words.
    // With A = 1, B = 0 and the words 1, 2, 3, 4, single steps take A through 2, 4, 7, 11 and B to
    // 24; here 4 + 4 + 6 + 6 + 4 is also 24.
    b += 4 * a + 4 * w0 + 3 * w1 + 2 * w2 + w3;
    a += w0 + w1 + w2 + w3;
  }
  for (; at + 4 <= size; at += 4) {
    a += loadU32(bytes + at);
    b += a;
  }
  // One to three bytes remain. They go through a zeroed buffer so that loadU32 does not read past
  // the end of the input.
  if (at < size) {
    std::uint8_t last[4] = {};
    std::memcpy(last, bytes + at, size - at);
    a += loadU32(last);
    b += a;
  }
  return std::uint64_t{a} | (std::uint64_t{b} << 32);
}

bool parseBookFileList(const std::uint8_t* bytes, std::size_t size, std::vector<std::string>& names,
                       std::size_t* end) {
  names.clear();
  if (size < 2) return false;
  const std::uint16_t books = loadU16(bytes);
  if (books < 1 || books > kMaxBooks) return false;
  std::size_t at = 2;
  names.reserve(books);
  for (std::uint16_t k = 0; k < books; ++k) {
    std::string name;
    for (;;) {
      if (at >= size) return false;
      const char c = static_cast<char>(bytes[at++]);
      if (c == '\0') break;
      // Tested after the terminator and before the append, so a name of exactly kMaxBookFileName
      // characters still passes.
      if (name.size() == kMaxBookFileName) return false;
      name.push_back(c);
    }
    if (!acceptableBookFileName(name)) return false;
    names.push_back(std::move(name));
  }
  // Written on success only; a caller's offset is untouched when the list is refused.
  if (end != nullptr) *end = at;
  return true;
}

bool readVocabularyHead(const std::uint8_t* bytes, std::size_t size, VocabularyHead& head) {
  head = {};
  std::size_t at = 0;
  if (!parseBookFileList(bytes, size, head.bookFiles, &at)) return false;
  // The subtraction cannot wrap, since a successful parse leaves at no greater than size.
  if (size - at < kWordCountBytes) return false;
  head.wordCount = loadU32(bytes + at);
  if (head.wordCount < 1 || head.wordCount > kMaxWords) return false;
  head.firstEntry = at + kWordCountBytes;
  return true;
}

std::size_t vocabularyEntryEnd(const std::uint8_t* bytes, std::size_t size, std::size_t start) {
  // Comparing what is left after start, rather than a sum, keeps a huge start from overflowing.
  // Returning 0 for failure is unambiguous, because a valid entry ends at least 7 bytes after its
  // start.
  if (start > size || size - start < kEntryHeader) return 0;
  const std::uint16_t length = loadU16(bytes + start);
  if (length < 1 || length > kMaxWordLength || size - start - kEntryHeader < length) return 0;
  const std::size_t data = start + kEntryHeader + length;
  // The data length is the last field before the data. For "god" at offset 14, data is 14 + 6 + 3
  // = 23, the length is read at 21, and a value of 2 gives the end 25.
  const std::uint16_t dataLength = loadU16(bytes + data - 2);
  if (dataLength > kMaxOccurrenceData || size - data < dataLength) return 0;
  return data + dataLength;
}

bool walkVocabulary(const std::uint8_t* bytes, std::size_t size, const VocabularyHead& head,
                    std::uint32_t* offsets) {
  std::size_t at = head.firstEntry;
  for (std::uint32_t k = 0; k < head.wordCount; ++k) {
    offsets[k] = static_cast<std::uint32_t>(at);
    at = vocabularyEntryEnd(bytes, size, at);
    if (at == 0) return false;
  }
  // This end may lie before size: bytes after the last entry are not refused.
  offsets[head.wordCount] = static_cast<std::uint32_t>(at);
  return true;
}

bool makeWordOffsets(const std::uint8_t* index, std::size_t indexSize, std::vector<std::uint8_t>& out) {
  out.clear();
  VocabularyHead head;
  // S and the offsets are stored in 32 bits, so a larger index cannot be described. The walk below
  // also finishes before anything is appended, which leaves out empty on failure.
  if (indexSize > UINT32_MAX || !readVocabularyHead(index, indexSize, head)) return false;
  std::vector<std::uint32_t> offsets(std::size_t{head.wordCount} + 1);
  if (!walkVocabulary(index, indexSize, head, offsets.data())) return false;
  out.insert(out.end(), std::begin(kWordOffsetsMagic), std::end(kWordOffsetsMagic));
  out.resize(kWordOffsetsHeader - 4);  // S and the head checksum, filled in by the seal
  putU32(out, head.wordCount);
  for (const std::uint32_t offset : offsets) putU32(out, offset);
  out.resize(out.size() + kWordOffsetsTrailer);
  sealWordOffsets(out, index, indexSize);
  return true;
}

void sealWordOffsets(std::vector<std::uint8_t>& companion, const std::uint8_t* index, std::size_t indexSize) {
  if (companion.size() < kWordOffsetsHeader + kWordOffsetsTrailer) return;
  storeU32(&companion[4], static_cast<std::uint32_t>(indexSize));
  // S and the head checksum must be in place before the companion's own checksum is taken, as that
  // sum covers them.
  const std::uint64_t headSum = wordOffsetsChecksum(index, std::min(indexSize, kIndexHeadBytes));
  storeU32(&companion[8], static_cast<std::uint32_t>(headSum));
  storeU32(&companion[12], static_cast<std::uint32_t>(headSum >> 32));
  const std::size_t summed = companion.size() - kWordOffsetsTrailer;
  const std::uint64_t ownSum = wordOffsetsChecksum(companion.data(), summed);
  storeU32(&companion[summed], static_cast<std::uint32_t>(ownSum));
  storeU32(&companion[summed + 4], static_cast<std::uint32_t>(ownSum >> 32));
}

bool matchWordOffsets(const std::uint8_t* companion, std::size_t companionSize, const std::uint8_t* index,
                      std::size_t indexSize, const VocabularyHead& head) {
  const std::size_t table = 4 * (std::size_t{head.wordCount} + 1);
  // The exact length comes first because the reads below rely on it. For W = 2 it is 20 + 12 + 8 =
  // 40.
  if (companionSize != kWordOffsetsHeader + table + kWordOffsetsTrailer) return false;
  if (std::memcmp(companion, kWordOffsetsMagic, sizeof kWordOffsetsMagic) != 0) return false;
  if (loadU32(companion + 4) != indexSize || loadU32(companion + 16) != head.wordCount) return false;
  const std::size_t summed = kWordOffsetsHeader + table;
  const std::uint64_t ownSum =
      loadU32(companion + summed) | (std::uint64_t{loadU32(companion + summed + 4)} << 32);
  if (wordOffsetsChecksum(companion, summed) != ownSum) return false;
  const std::uint64_t headSum = loadU32(companion + 8) | (std::uint64_t{loadU32(companion + 12)} << 32);
  if (wordOffsetsChecksum(index, std::min(indexSize, kIndexHeadBytes)) != headSum) return false;
  const std::uint8_t* offsets = companion + kWordOffsetsHeader;
  // Only the two outer offsets are compared with the index here; LazyVocabulary::checkedEntry
  // tests the others as entries are read.
  return loadU32(offsets) == head.firstEntry &&
         loadU32(offsets + 4 * std::size_t{head.wordCount}) <= indexSize;
}

}  // namespace tolvar
