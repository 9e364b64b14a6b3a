// The vocabulary of bible.ind read straight from its bytes, and bible.ofs,
// the companion file that holds where each vocabulary entry starts, so that
// a reader of a few words can find them by binary search without walking
// the entries that come before (core/word_table.h, openLazily).
//
// bible.ofs (integers little-endian), written by the builder beside the
// bible.ind it belongs to:
//
//   offset      width    field
//   0           4        magic "TVO1" (54 56 4F 31)
//   4           4        S: the size in bytes of the bible.ind it belongs to
//   8           8        checksum of that bible.ind's first min(S, 4096) bytes
//   16          4        word count W (as that bible.ind has it)
//   20          4(W+1)   offsets: entry k of the vocabulary starts at
//                        offset[k] (the byte of its text length), for k from
//                        0 to W-1; offset[W] is where the last entry ends
//   24+4W       8        checksum of bytes 0 to 23+4W (all that comes before)
//
// The file is 32 + 4W bytes long. A checksum (wordOffsetsChecksum) is two
// 32-bit sums over the bytes taken four at a time as little-endian words
// (the last one filled up with zero bytes): A starts at 1 and adds each word,
// B adds A after each word, both modulo 2^32; stored A, then B.
//
// Worked example: the bible.ind of the example in core/word_table.h (books
// "b01" and "b02", the words god and in; 35 bytes, its entries at 14 and 25,
// the last ending at 35) has this companion of 40 bytes:
//
//   54 56 4f 31  23 00 00 00                  "TVO1", S = 35
//   bc b5 ae 0d  63 82 19 7d                  checksum of the 35 bytes
//   02 00 00 00                               W = 2
//   0e 00 00 00  19 00 00 00  23 00 00 00     offsets 14, 25, 35
//   e3 8e 17 bc  7b 82 12 4e                  checksum of bytes 0 to 31
//
// What the checks catch. matchWordOffsets takes a companion only when its
// magic, its length, its own checksum, S, the head checksum, W, offset[0]
// (the byte after bible.ind's word count) and offset[W] (not past the end)
// all agree with the bible.ind at hand. That refuses a companion cut short
// or damaged anywhere, one of another data set or of an older bible.ind in
// the same folder (each build there lists other book file names in the
// head), and one left beside a bible.ind of another size. The reader then
// checks each entry it reads: that it lies inside the file, that its
// lengths are in the format's range, and that it ends exactly where the next
// recorded offset starts. What they cannot catch: a bible.ind changed in
// place after its companion was written that keeps its size and its first
// 4,096 bytes. The entries a search reads are still checked as above, and
// one that fails sends the reader back to the walk; but an entry that such
// a change moved could be read at its old place if the bytes there happen
// to pass those checks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tolvar {

constexpr const char* kWordOffsetsName = "bible.ofs";
constexpr std::uint8_t kWordOffsetsMagic[4] = {'T', 'V', 'O', '1'};
// The fields before the offsets, and the checksum after them.
constexpr std::size_t kWordOffsetsHeader = 20;
constexpr std::size_t kWordOffsetsTrailer = 8;
constexpr std::size_t kChecksumBytes = 8;
// The bytes at the start of bible.ind that the companion's head checksum covers.
constexpr std::size_t kIndexHeadBytes = 4096;

// The checksum of the table above over size bytes, packed as A | B << 32.
std::uint64_t wordOffsetsChecksum(const std::uint8_t* bytes, std::size_t size);

// What bible.ind holds before its vocabulary entries.
struct VocabularyHead {
  std::vector<std::string> bookFiles;  // the book file names, in book order
  std::uint32_t wordCount = 0;         // W
  std::size_t firstEntry = 0;          // where entry 0 starts
};

// Reads the book file list at the start of bible.ind's bytes (word_table.h
// has the format) into names, and with end the offset just after it: false,
// with names holding those read so far, when the count of books is not 1 to
// kMaxBooks or a name runs past the end, is longer than kMaxBookFileName or
// is not acceptable (acceptableBookFileName).
bool parseBookFileList(const std::uint8_t* bytes, std::size_t size, std::vector<std::string>& names,
                       std::size_t* end = nullptr);

// Reads the book file list and the word count from the start of bible.ind's
// bytes, with the checks of WordTable::loadBookFiles and load: false when
// the count of books is not 1 to kMaxBooks, a name runs past the end or is
// longer than kMaxBookFileName or not acceptable, the word count is not
// wholly in the file or not 1 to kMaxWords.
bool readVocabularyHead(const std::uint8_t* bytes, std::size_t size, VocabularyHead& head);

// The checks WordTable::load makes of the entry at start (word_table.h has
// the format): its text length is 1 to kMaxWordLength, its data length at
// most kMaxOccurrenceData, and the whole entry lies inside the size bytes.
// Returns the offset just after the entry, or 0 when a check fails.
std::size_t vocabularyEntryEnd(const std::uint8_t* bytes, std::size_t size, std::size_t start);

// Walks the W entries of the vocabulary from head.firstEntry as
// WordTable::load does, putting the start of each into offsets[0..W-1] and
// the end of the last into offsets[W] (offsets holds W + 1 numbers). False
// at the first entry that fails vocabularyEntryEnd's checks.
bool walkVocabulary(const std::uint8_t* bytes, std::size_t size, const VocabularyHead& head,
                    std::uint32_t* offsets);

// The companion of the bible.ind whose whole bytes are given, in the format
// above; false (out emptied) when those bytes are not a bible.ind that the
// word table loads.
bool makeWordOffsets(const std::uint8_t* index, std::size_t indexSize, std::vector<std::uint8_t>& out);

// Writes into companion the fields that tie it to the bible.ind whose bytes
// are given: S, the head checksum, and then its own checksum over all that
// comes before it (the last kWordOffsetsTrailer bytes). A companion shorter
// than a header and a trailer is left as it is.
void sealWordOffsets(std::vector<std::uint8_t>& companion, const std::uint8_t* index, std::size_t indexSize);

// Whether companion (its whole bytes) belongs to the bible.ind whose bytes
// and head are given, by every check named above but the per-entry ones.
// When it does, entry k starts at loadU32(companion + kWordOffsetsHeader + 4k).
bool matchWordOffsets(const std::uint8_t* companion, std::size_t companionSize, const std::uint8_t* index,
                      std::size_t indexSize, const VocabularyHead& head);

}  // namespace tolvar
