// The shell on the King James text: the first screen, searching the current
// word, and the whole Bible sent to a disk file.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/fixtures/fixtures.h"
#include "tests/shell/shell_session.h"

namespace tolvar::test {
namespace {

constexpr int kKjvVerses = 31102;

TEST(Kjv, FirstScreen) {
  TOLVAR_REQUIRE_KJV();
  ShellSession s{ShellSession::Kjv{}};
  ASSERT_TRUE(s.start());
  s.menu("");
  const ScreenImage screen = s.screen();
  ASSERT_EQ(s->currentWord->view(), "jesus");
  const std::string line = screen.text(12, 1, 19);
  EXPECT_EQ(line.substr(0, 14), "jesus         ") << screen.dump();
  EXPECT_EQ(std::stoi(line.substr(14)), s->currentWord->frequency);
  const std::vector<std::string> rows = verseRows(screen);
  EXPECT_EQ(rows[0], "Genesis 1:1");
  EXPECT_EQ(rows[1], "In the beginning God created the heaven and the earth.");
}

TEST(Kjv, SearchNextAndAReference) {
  TOLVAR_REQUIRE_KJV();
  ShellSession s{ShellSession::Kjv{}};
  ASSERT_TRUE(s.start());
  s.menu("S");
  EXPECT_EQ(referenceText(s->currentVerse), "Matthew 1:1 ");
  s.menu("N");
  EXPECT_EQ(referenceText(s->currentVerse), "Matthew 1:16 ");
  s.menu("MTFPsa 119:255<Enter>");
  EXPECT_EQ(referenceText(s->currentVerse), "Psalms 119:176 ");
  s.menu("FJn 3v16<Enter><Down>");
  EXPECT_EQ(referenceText(s->currentVerse), "John 3:17 ");
  EXPECT_TRUE(s.screen().contains("For God sent not his Son into the world")) << s.screen().dump();
}

TEST(Kjv, WholeBibleExpandedToADiskFile) {
  TOLVAR_REQUIRE_KJV();
  ShellSession s{ShellSession::Kjv{}};
  ASSERT_TRUE(s.start());
  std::string keys = "OCD";
  for (int i = 0; i < 6; ++i) keys += "<Backspace>";  // the name offered, "tolvar"
  s.menu(keys + "bible<Enter>y");
  const std::vector<std::uint8_t> bytes = tolvar::testing::readFile("bible.out");
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  std::string line;
  int verses = 0, longLines = 0;
  std::vector<std::string> lines;
  while (std::getline(in, line)) {
    if (line.empty()) ++verses;  // every verse ends with an empty line
    if (line.size() > 80) ++longLines;
    if (lines.size() < 3) lines.push_back(line);
  }
  EXPECT_EQ(verses, kKjvVerses);
  EXPECT_EQ(longLines, 0);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Genesis 1:1 ");
  EXPECT_EQ(lines[1], "In the beginning God created the heaven and the earth. ");
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(referenceText(s->currentVerse), "Revelation 22:21 ");
  const std::string text(bytes.begin(), bytes.end());
  EXPECT_NE(text.find("Revelation 22:21 \nThe grace of our Lord Jesus Christ be with you all. Amen. \n\n"),
            std::string::npos);
}

}  // namespace
}  // namespace tolvar::test
