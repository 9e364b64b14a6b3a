// The conversion of the notes' texts between the code page and UTF-8: one
// character for every byte and back, control characters kept as they are,
// and the characters the code page lacks found with their place.
#include <gtest/gtest.h>

#include <string>

#include "tests/fixtures/fixtures.h"
#include "ui/cp437.h"

namespace tolvar {
namespace {

TEST(NotesText, EveryByteHasOneCharacterAndBack) {
  testing::TempFolder folder;
  const struct {
    std::string codePage;
    std::string utf8;
  } cases[] = {
      {"Gnade f\x81r alle", "Gnade für alle"},
      {"\t\r\n\x01\x1b\x7f", "\t\r\n\x01\x1b\x7f"},  // controls, not the PC glyphs
      {"\x9a\xe1\xff", "Üß\u00a0"},
      {"\xc9\xcd\xbb", "╔═╗"},
  };
  for (const auto& c : cases) {
    std::string utf8;
    appendCp437TextAsUtf8(c.codePage, utf8);
    EXPECT_EQ(utf8, c.utf8);
    std::string back = "kept ";
    const Cp437TextConversion converted = appendUtf8AsCp437Text(c.utf8, back);
    EXPECT_TRUE(converted.ok) << c.utf8;
    EXPECT_EQ(back, "kept " + c.codePage);
  }
  for (int code = 0; code < 256; ++code) {
    const std::string byte(1, static_cast<char>(code));
    std::string utf8, back;
    appendCp437TextAsUtf8(byte, utf8);
    ASSERT_TRUE(appendUtf8AsCp437Text(utf8, back).ok) << code;
    EXPECT_EQ(back, byte) << code;
  }
}

TEST(NotesText, ACharacterTheCodePageLacksStopsTheConversion) {
  testing::TempFolder folder;
  const struct {
    std::string utf8;
    std::size_t offset;
    char32_t codePoint;
    std::string before;
  } cases[] = {
      {"ab€c", 2, 0x20AC, "ab"},
      {"a\u263a", 1, 0x263A, "a"},     // the glyph of 0x01 is no text character
      {"\u2302", 0, 0x2302, ""},       // nor that of 0x7F
      {"a\xc3", 1, 0, "a"},            // cut short
      {"\xc0\xaf", 0, 0, ""},          // overlong
      {"x\xed\xa0\x80", 1, 0, "x"},    // a surrogate
      {"\xf4\x90\x80\x80", 0, 0, ""},  // beyond U+10FFFF
      {"\x80", 0, 0, ""},
  };
  for (const auto& c : cases) {
    std::string out;
    const Cp437TextConversion converted = appendUtf8AsCp437Text(c.utf8, out);
    EXPECT_FALSE(converted.ok) << c.utf8;
    EXPECT_EQ(converted.offset, c.offset) << c.utf8;
    EXPECT_EQ(converted.codePoint, c.codePoint) << c.utf8;
    EXPECT_EQ(out, c.before) << c.utf8;
  }
}

}  // namespace
}  // namespace tolvar
