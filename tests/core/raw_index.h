// Hand-made concordance and book files for tests that need exact bytes or
// damaged ones.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/byte_order.h"
#include "core/scripture_text.h"

namespace tolvar::testing {

struct RawWord {
  std::string text;
  std::uint16_t frequency = 1;
  std::vector<std::uint8_t> data;
};

// bible.ind bytes with the given book file names and words (in the order given).
inline std::vector<std::uint8_t> rawIndex(const std::vector<std::string>& books,
                                          const std::vector<RawWord>& words) {
  std::vector<std::uint8_t> out;
  putU16(out, static_cast<std::uint32_t>(books.size()));
  for (const std::string& b : books) {
    out.insert(out.end(), b.begin(), b.end());
    out.push_back(0);
  }
  putU32(out, static_cast<std::uint32_t>(words.size()));
  for (const RawWord& w : words) {
    putU16(out, static_cast<std::uint32_t>(w.text.size()));
    out.insert(out.end(), w.text.begin(), w.text.end());
    putU16(out, w.frequency);
    putU16(out, static_cast<std::uint32_t>(w.data.size()));
    out.insert(out.end(), w.data.begin(), w.data.end());
  }
  return out;
}

// A damaged bible.ind, with what is wrong with it.
struct DamagedIndex {
  const char* what;
  std::vector<std::uint8_t> bytes;
};

// The books and words that damagedIndexes spoils: "b01", "b02"; god and in.
inline const std::vector<std::string> kDamageBooks = {"b01", "b02"};
inline const std::vector<RawWord> kDamageWords = {{"god", 1, {0x40, 0x81}}, {"in", 1, {0x40, 0x81}}};

// Every kind of damage a reader of bible.ind must refuse: in the head (the
// book list, the word count), in the first of its two entries, and in the
// second, which a reader with the entries' offsets reaches without reading
// the first.
inline std::vector<DamagedIndex> damagedIndexes() {
  const auto& books = kDamageBooks;
  const auto& words = kDamageWords;
  const std::vector<std::uint8_t> good = rawIndex(books, words);
  auto patched = [&](std::size_t at, std::vector<std::uint8_t> bytes) {
    std::vector<std::uint8_t> v = good;
    std::copy(bytes.begin(), bytes.end(), v.begin() + static_cast<std::ptrdiff_t>(at));
    return v;
  };
  return {
      {"no books", rawIndex({}, words)},
      {"book count beyond a byte", patched(0, {0x2C, 0x01})},
      {"name of four characters", rawIndex({"b001", "b02"}, words)},
      {"empty name", rawIndex({"", "b02"}, words)},
      {"name with a path", rawIndex({"../", "b02"}, words)},
      {"no words", rawIndex(books, {})},
      {"too many words", patched(10, {0x01, 0x40, 0x00, 0x00})},
      {"text length 0", rawIndex(books, {{"", 1, {}}})},
      {"text longer than 2047", rawIndex(books, {{std::string(2048, 'a'), 1, {}}})},
      {"text beyond the end", patched(14, {0xFF, 0x00})},
      {"data beyond the end", patched(31, {0x05, 0x00})},
      {"data length above 32767", rawIndex(books, {{"god", 1, std::vector<std::uint8_t>(32768, 0x81)}})},
      {"empty file", {}},
      {"names running off the end", {0x02, 0x00, 'b', '0'}},
      {"second text length 0", rawIndex(books, {words[0], {"", 1, {}}})},
      {"second text longer than 2047", rawIndex(books, {words[0], {std::string(2048, 'a'), 1, {}}})},
      {"second text beyond the end", patched(25, {0xFF, 0x00})},
      {"second data length above 32767",
       rawIndex(books, {words[0], {"in", 1, std::vector<std::uint8_t>(32768, 0x81)}})},
  };
}

// A book file: chapters of verses, each verse given as its token bytes.
inline std::vector<std::uint8_t> rawBook(
    const std::vector<std::vector<std::vector<std::uint8_t>>>& chapters) {
  std::vector<std::uint8_t> out;
  putU16(out, static_cast<std::uint32_t>(chapters.size()));
  out.resize(kTableCountBytes + kChapterEntryBytes * chapters.size());
  for (std::size_t c = 0; c < chapters.size(); ++c) {
    const std::size_t entryEnd = kTableCountBytes + kChapterEntryBytes * (c + 1);
    storeU32(&out[entryEnd - kChapterEntryBytes], static_cast<std::uint32_t>(out.size() - entryEnd));
    std::size_t block = out.size();
    const auto& verses = chapters[c];
    putU16(out, static_cast<std::uint32_t>(verses.size()));
    out.resize(block + kTableCountBytes + kVerseEntryBytes * (verses.size() + 1));
    for (std::size_t v = 0; v <= verses.size(); ++v) {
      std::size_t end = block + kTableCountBytes + kVerseEntryBytes * (v + 1);
      storeU16(&out[end - kVerseEntryBytes], static_cast<std::uint32_t>(out.size() - end));
      if (v < verses.size()) out.insert(out.end(), verses[v].begin(), verses[v].end());
    }
  }
  return out;
}

}  // namespace tolvar::testing
