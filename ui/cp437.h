// The PC character set (code page 437) as Unicode, for drawing cells on a
// UTF-8 terminal and for mapping typed characters back, the decoder of one
// UTF-8 character, and the conversion of whole texts (the notes) between the
// code page and UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tolvar {

// The Unicode code point shown for a PC character code. Code 0 shows as a
// blank; 1-31 and 127 are the PC glyphs (smileys, triangles, house).
char32_t cp437ToUnicode(std::uint8_t code);
// The PC character code of a Unicode code point, or -1 when it has none.
int unicodeToCp437(char32_t codePoint);
// Appends the UTF-8 encoding of a PC character code to `out`.
void appendCp437AsUtf8(std::uint8_t code, std::string& out);

// Texts: in a text, as opposed to a screen cell, the bytes below 0x80 are
// ASCII, control characters included (a tab is a tab, not the glyph that
// cp437ToUnicode shows for it); the bytes from 0x80 on are the characters of
// the table. Every byte has one character and back.

// Appends a text of the code page to out as UTF-8.
void appendCp437TextAsUtf8(std::string_view text, std::string& out);
// The byte of a text's character: the code point itself below 0x80, the
// table's byte from 0x80 on, or -1 when the code page lacks the character
// (the glyphs of 1-31 and 127 among them).
int unicodeToCp437Text(char32_t codePoint);

// The UTF-8 character at text[at]: its code point and its length in bytes,
// or length 0 for bytes that are not well-formed UTF-8 there (a stray
// continuation byte, a cut sequence, an overlong form, a surrogate, a code
// point beyond U+10FFFF). `at` must lie inside the text.
struct DecodedCharacter {
  char32_t codePoint = 0;
  std::size_t length = 0;
};
DecodedCharacter decodeUtf8At(std::string_view text, std::size_t at);

// What became of a UTF-8 text turned into a text of the code page.
struct Cp437TextConversion {
  bool ok = true;
  // When not ok: the offset in the UTF-8 text of the first character that
  // could not be converted, and its code point (0 when the bytes there are
  // not UTF-8).
  std::size_t offset = 0;
  char32_t codePoint = 0;
};

// Appends the UTF-8 text to out in the code page, up to the first character
// that is not UTF-8 or that the code page lacks (out then holds the bytes
// before it).
Cp437TextConversion appendUtf8AsCp437Text(std::string_view utf8, std::string& out);

}  // namespace tolvar
