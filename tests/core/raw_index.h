// Hand-made concordance and book files for tests that need exact bytes or
// damaged ones.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tolvar::testing {

struct RawWord {
  std::string text;
  std::uint16_t frequency = 1;
  std::vector<std::uint8_t> data;
};

inline void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

inline void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

// bible.ind bytes with the given book file names and words (in the order given).
inline std::vector<std::uint8_t> rawIndex(const std::vector<std::string>& books,
                                          const std::vector<RawWord>& words) {
  std::vector<std::uint8_t> out;
  put16(out, static_cast<std::uint32_t>(books.size()));
  for (const std::string& b : books) {
    out.insert(out.end(), b.begin(), b.end());
    out.push_back(0);
  }
  put32(out, static_cast<std::uint32_t>(words.size()));
  for (const RawWord& w : words) {
    put16(out, static_cast<std::uint32_t>(w.text.size()));
    out.insert(out.end(), w.text.begin(), w.text.end());
    put16(out, w.frequency);
    put16(out, static_cast<std::uint32_t>(w.data.size()));
    out.insert(out.end(), w.data.begin(), w.data.end());
  }
  return out;
}

// A book file: chapters of verses, each verse given as its token bytes.
inline std::vector<std::uint8_t> rawBook(
    const std::vector<std::vector<std::vector<std::uint8_t>>>& chapters) {
  std::vector<std::uint8_t> out;
  put16(out, static_cast<std::uint32_t>(chapters.size()));
  out.resize(2 + 4 * chapters.size());
  for (std::size_t c = 0; c < chapters.size(); ++c) {
    std::uint32_t offset = static_cast<std::uint32_t>(out.size() - (2 + 4 * (c + 1)));
    for (int i = 0; i < 4; ++i) out[2 + 4 * c + i] = static_cast<std::uint8_t>(offset >> (8 * i));
    std::size_t block = out.size();
    const auto& verses = chapters[c];
    put16(out, static_cast<std::uint32_t>(verses.size()));
    out.resize(block + 2 + 2 * (verses.size() + 1));
    for (std::size_t v = 0; v <= verses.size(); ++v) {
      std::size_t end = block + 2 + 2 * (v + 1);
      std::uint32_t off = static_cast<std::uint32_t>(out.size() - end);
      out[end - 2] = static_cast<std::uint8_t>(off);
      out[end - 1] = static_cast<std::uint8_t>(off >> 8);
      if (v < verses.size()) out.insert(out.end(), verses[v].begin(), verses[v].end());
    }
  }
  return out;
}

}  // namespace tolvar::testing
