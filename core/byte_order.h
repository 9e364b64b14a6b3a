// Integers in the bytes of the program's files. Counts, lengths and offsets
// are little-endian in every file (bible.ind, the book files, the help file,
// the quick-key files); the word tokens of the book files are the one
// big-endian field (core/scripture_text.h). The loads read the bytes at a
// pointer; the stores write them at a pointer and the puts append them to a
// byte vector, as the builders of the files and the tests that make files by
// hand do. A store or put of a 16-bit field takes the low 16 bits of v.
#pragma once

#include <cstdint>
#include <vector>

namespace tolvar {

constexpr std::uint16_t loadU16(const std::uint8_t* b) {
  return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

constexpr std::uint32_t loadU32(const std::uint8_t* b) {
  return std::uint32_t{b[0]} | (std::uint32_t{b[1]} << 8) | (std::uint32_t{b[2]} << 16) |
         (std::uint32_t{b[3]} << 24);
}

constexpr void storeU16(std::uint8_t* b, std::uint32_t v) {
  b[0] = static_cast<std::uint8_t>(v & 0xFF);
  b[1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}

constexpr void storeU32(std::uint8_t* b, std::uint32_t v) {
  storeU16(b, v & 0xFFFF);
  storeU16(b + 2, v >> 16);
}

inline void putU16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

inline void putU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  putU16(out, v & 0xFFFF);
  putU16(out, v >> 16);
}

// Big-endian, for the word tokens.
constexpr std::uint16_t loadBigU16(const std::uint8_t* b) {
  return static_cast<std::uint16_t>((b[0] << 8) | b[1]);
}

inline void putBigU16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
}

}  // namespace tolvar
