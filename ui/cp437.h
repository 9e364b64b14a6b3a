// The PC character set (code page 437) as Unicode, for drawing cells on a
// UTF-8 terminal and for mapping typed characters back.
#pragma once

#include <cstdint>
#include <string>

namespace tolvar {

// The Unicode code point shown for a PC character code. Code 0 shows as a
// blank; 1-31 and 127 are the PC glyphs (smileys, triangles, house).
char32_t cp437ToUnicode(std::uint8_t code);
// The PC character code of a Unicode code point, or -1 when it has none.
int unicodeToCp437(char32_t codePoint);
// Appends the UTF-8 encoding of a PC character code to `out`.
void appendCp437AsUtf8(std::uint8_t code, std::string& out);

}  // namespace tolvar
