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

// Next on a word that has not been walked yet starts at its first verse in
// the range, whatever another word's search left in the word history.
TEST(Kjv, NextOnAFreshWordGivesItsFirstVerse) {
  TOLVAR_REQUIRE_KJV();
  ShellSession s{ShellSession::Kjv{}};
  ASSERT_TRUE(s.start());
  s.menu("S");
  EXPECT_EQ(referenceText(s->currentVerse), "Matthew 1:1 ");
  s.menu("Fabraham<Enter>N");
  EXPECT_EQ(referenceText(s->currentVerse), "Genesis 17:5 ");
  s.menu("Fadam<Enter>N");
  EXPECT_EQ(referenceText(s->currentVerse), "Genesis 2:19 ");
  // Spaces before the word are not part of it.
  s.menu("F  love <Enter>");
  EXPECT_EQ(s->currentWord->view(), "love");
}

// After every command the verse window shows the current verse: a timed
// Context run ends on the last verse it showed, a step past the end of the
// Bible shows Revelation 22:21, and so does a reference beyond it.
TEST(Kjv, TheVerseWindowShowsWhereTheCommandLeftTheCurrentVerse) {
  TOLVAR_REQUIRE_KJV();
  ShellSession s{ShellSession::Kjv{}};
  ASSERT_TRUE(s.start());
  auto lastShown = [&] {
    std::vector<std::string> rows = verseRows(s.screen());
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    for (auto at = rows.rbegin(); at != rows.rend(); ++at)
      if (at->find(':') != std::string::npos && at->size() < 25) return *at;
    return std::string();
  };
  s.menu("MTFJn 3:34<Enter>BF");
  s.menu("FJn 3:36<Enter>BB");
  s.menu("OCS<Idle:3000>");
  EXPECT_EQ(referenceText(s->currentVerse), "John 3:36 ");
  s.menu("<Down>");
  EXPECT_EQ(referenceText(s->currentVerse), "John 4:1 ");
  EXPECT_EQ(lastShown(), "John 4:1") << s.screen().dump();

  s.menu("FRev 22:5<Enter><PgDn>");
  EXPECT_EQ(referenceText(s->currentVerse), "Revelation 22:21 ");
  EXPECT_EQ(lastShown(), "Revelation 22:21") << s.screen().dump();
  s.menu("<Up>");
  EXPECT_EQ(lastShown(), "Revelation 22:20");

  s.menu("FRev 22:22<Enter>");
  EXPECT_EQ(lastShown(), "Revelation 22:21") << s.screen().dump();

  // A number beyond 255 is refused, not wrapped.
  s.menu("FPsa 119:300<Enter>");
  EXPECT_TRUE(s.screen().contains("Invalid format for verse description : Press any key"));
  EXPECT_EQ(referenceText(s->currentVerse), "Revelation 22:21 ");
  s.menu("FPs 23<Enter>");
  EXPECT_EQ(referenceText(s->currentVerse), "Psalms 23:1 ");
}

}  // namespace
}  // namespace tolvar::test
