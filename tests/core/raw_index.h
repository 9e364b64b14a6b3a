// Hand-made concordance and book files for tests that need exact bytes or
// damaged ones.
#pragma once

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
