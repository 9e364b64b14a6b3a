// The PC character set (code page 437) as Unicode code points, and back.
#include "ui/cp437.h"

#include <array>
#include <string_view>

namespace tolvar {

namespace {

// Code points for 0x00-0x1F (the PC's control-code glyphs; 0 is a blank) and
// 0x7F-0xFF. 0x20-0x7E are ASCII.
constexpr std::array<char32_t, 32> kLow = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

// Indexed by code - 0x7F, so 0x7F is entry 0 and 0x80 is entry 1 (U+00C7); the 129 entries reach
// exactly to 0xFF.
constexpr std::array<char32_t, 129> kHigh = {
    0x2302,                                                          // 0x7F
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 0x80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 0x90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 0xA0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // 0xB0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // 0xC0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // 0xD0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // 0xE0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // 0xF0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

}  // namespace

char32_t cp437ToUnicode(std::uint8_t code) {
  if (code < 0x20) return kLow[code];
  if (code < 0x7F) return code;
  return kHigh[code - 0x7F];
}

int unicodeToCp437(char32_t codePoint) {
  if (codePoint >= 0x20 && codePoint < 0x7F) return static_cast<int>(codePoint);
  for (int code = 0x7F; code <= 0xFF; ++code) {
    if (kHigh[code - 0x7F] == codePoint) return code;
  }
  // Starts at 1 because code 0 shows as a space, which the ASCII test above has already answered
  // with 0x20.
  for (int code = 1; code < 0x20; ++code) {
    if (kLow[code] == codePoint) return code;
  }
  return -1;
}

// Three bytes are enough, as no table entry exceeds U+FFFF. Code 0x82 is U+00E9 and gives C3 A9;
// code 0xDB is U+2588 and gives E2 96 88.
void appendCp437AsUtf8(std::uint8_t code, std::string& out) {
  char32_t cp = cp437ToUnicode(code);
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

namespace {

constexpr std::uint8_t kFirstHighByte = 0x80;

}  // namespace

DecodedCharacter decodeUtf8At(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = 0;
  char32_t codePoint = 0;
  char32_t smallest = 0;
  // 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    codePoint = lead & 0x1Fu;
    smallest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    codePoint = lead & 0x0Fu;
    smallest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    codePoint = lead & 0x07u;
    smallest = 0x10000;
  } else {
    return {};
  }
  // With `at` inside the text the subtraction cannot wrap, and the loop below never reads past the
  // end.
  if (text.size() - at < length) return {};
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0u) != 0x80u) return {};
    codePoint = (codePoint << 6) | (next & 0x3Fu);
  }
  // The lead byte alone does not rule these out: E0 80 80 decodes to 0, below 0x800; ED A0 80
  // gives the surrogate 0xD800; F4 90 80 80 gives 0x110000.
  if (codePoint < smallest || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return {};
  return {codePoint, length};
}

void appendCp437TextAsUtf8(std::string_view text, std::string& out) {
  for (const char c : text) {
    // Plain char may be signed, so without the cast bytes from 0x80 on could compare as negative
    // and be copied raw as if they were ASCII.
    const auto code = static_cast<std::uint8_t>(c);
    if (code < kFirstHighByte)
      out += c;
    else
      appendCp437AsUtf8(code, out);
  }
}

int unicodeToCp437Text(char32_t codePoint) {
  if (codePoint < kFirstHighByte) return static_cast<int>(codePoint);
  const int code = unicodeToCp437(codePoint);
  // The table search also finds glyphs with codes below 0x80, such as U+263A at 1 and U+2302 at
  // 0x7F. As text those bytes are control characters and would not convert back to the glyph, so
  // they count as lacking.
  return code >= kFirstHighByte ? code : -1;
}

Cp437TextConversion appendUtf8AsCp437Text(std::string_view utf8, std::string& out) {
  for (std::size_t at = 0; at < utf8.size();) {
    const DecodedCharacter decoded = decodeUtf8At(utf8, at);
    // This must come before the advance, since a length of 0 would keep the loop at the same
    // offset for ever. A real NUL has length 1 and is converted, so a failure with code point 0
    // always means malformed bytes.
    if (decoded.length == 0) return {false, at, 0};
    const int code = unicodeToCp437Text(decoded.codePoint);
    if (code < 0) return {false, at, decoded.codePoint};
    out += static_cast<char>(code);
    at += decoded.length;
  }
  return {};
}

}  // namespace tolvar
