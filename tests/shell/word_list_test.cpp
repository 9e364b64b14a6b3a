// The word list: its 19-character lines, the current word's colour, the
// list cut short at the ends of the vocabulary, and the header in Browse.
#include <gtest/gtest.h>

#include "tests/shell/shell_session.h"
#include "ui/palette.h"

namespace tolvar::test {
namespace {

TEST(WordListLine, LaysOutWordAndFrequency) {
  struct Case {
    const char* word;
    unsigned frequency;
    const char* line;
  };
  const Case cases[] = {
      {"god", 3, "god               3"},
      {"and", 12345, "and           12345"},
      {"abcdefghijklmn", 65535, "abcdefghijklmn65535"},   // 14 characters: still the short form
      {"abcdefghijklmnopq", 123, "abcdefghijklmno+123"},  // 17 characters, three digits
      {"abcdefghijklmno", 7, "abcdefghijklmno   7"},      // 15 characters, one digit: in full
      {"abcdefghijklmnopqr", 7, "abcdefghijklmnopqr7"},   // exactly fills the line
      {"abcdefghijklmnopqrs", 7, "abcdefghijklmnopq+7"},  // one too many
      {"mahershalalhashbaz", 1, "mahershalalhashbaz1"},
  };
  for (const Case& c : cases) {
    const std::string line = wordListLine(c.word, c.frequency);
    EXPECT_EQ(line, c.line) << c.word;
    EXPECT_EQ(line.size(), 19u) << c.word;
  }
}

// 120 verses hold a 17-letter word, one a 15-letter word.
std::vector<std::string> longWords() {
  std::vector<std::string> lines;
  for (int v = 1; v <= 120; ++v)
    lines.push_back("Gen 1:" + std::to_string(v) + " Abcdefghijklmnopq and more");
  lines.push_back("Gen 2:1 Qwertyuiopasdfg Jesus wept.");
  lines.push_back("Rev 1:1 Amen.");
  return lines;
}

TEST(WordList, ShowsLongWordsAndFrequenciesAroundTheCurrentWord) {
  ShellSession s(longWords());
  ASSERT_TRUE(s.start());
  s.menu("Fabcdefghijklmnopq<Enter>");
  const ScreenImage screen = s.screen();
  // Vocabulary: abcdefghijklmnopq amen and jesus more qwertyuiopasdfg wept.
  // The current word is the first, so the list starts with it.
  EXPECT_EQ(screen.text(4, 1, 20), "abcdefghijklmno+120 ") << screen.dump();
  EXPECT_EQ(screen.text(5, 1, 20), "amen              1 ");
  EXPECT_EQ(screen.text(6, 1, 20), "and             120 ");
  EXPECT_EQ(screen.text(9, 1, 20), "qwertyuiopasdfg   1 ");
  EXPECT_EQ(screen.text(10, 1, 20), "wept              1 ");
  EXPECT_EQ(screen.text(11, 1, 20), std::string(20, ' '));
  // The current word's line (and the blank after it) in the reversed verse colour.
  const std::uint8_t reversed = attributeOf(kColourVerse | kColourReversed);
  const std::uint8_t normal = attributeOf(kColourVerse);
  for (int c = 1; c <= 20; ++c) EXPECT_EQ(screen.attributeAt(4, c), reversed) << c;
  EXPECT_EQ(screen.attributeAt(5, 1), normal);
}

TEST(WordList, ScrollsWithTheKeysAndStopsAtBothEnds) {
  ShellSession s;
  ASSERT_TRUE(s.start());
  // Vocabulary of the small set, sorted: abraham all amen and are be begat
  // beginning book children christ created day earth ended finished form
  // generation god grace heaven heavens his in isaac israel jesus let light
  // lord names now of on our said seventh the there these thus void was
  // were with without work you (48 words).
  ScreenImage screen = s.screen();
  EXPECT_EQ(s->currentWord->view(), "jesus");
  EXPECT_EQ(screen.text(4, 1, 19), "god               3") << screen.dump();
  EXPECT_EQ(screen.text(12, 1, 19), "jesus             2");
  EXPECT_EQ(screen.text(20, 1, 19), "our               1");
  // Down moves one word, PgDn seven, Up one back, PgUp seven back.
  s.menu("<Down>");
  EXPECT_EQ(s->currentWord->view(), "let");
  EXPECT_EQ(s.screen().text(12, 1, 19), "let               1");
  EXPECT_EQ(s.screen().text(4, 1, 19), "grace             1");
  s.menu("<PgDn><Up>");
  EXPECT_EQ(s->currentWord->view(), "on");
  s.menu("<PgUp><PgUp><PgUp><PgUp><PgUp>");
  // Stopped at the first word: the list starts with it.
  EXPECT_EQ(s->currentWord->view(), "abraham");
  screen = s.screen();
  EXPECT_EQ(screen.text(4, 1, 19), "abraham           1") << screen.dump();
  EXPECT_EQ(screen.text(12, 1, 19), "book              1");
  // Rows after the cut list are cleared.
  EXPECT_EQ(screen.text(13, 1, 20), std::string(20, ' '));
  s.menu("<Up>");
  EXPECT_EQ(s->currentWord->view(), "abraham");
  s.menu("Fyou<Enter><Down><Down>");
  EXPECT_EQ(s->currentWord->view(), "you");
  screen = s.screen();
  EXPECT_EQ(screen.text(4, 1, 19), "these             1") << screen.dump();
  EXPECT_EQ(screen.text(12, 1, 19), "you               1");
}

TEST(WordList, FindTakesTheNearestWordSilently) {
  ShellSession s;
  ASSERT_TRUE(s.start());
  // Not in the vocabulary: a neighbour is taken, no message.
  s.menu("Fheavenly<Enter>");
  const std::string found(s->currentWord->view());
  EXPECT_TRUE(found == "heaven" || found == "heavens") << found;
  EXPECT_FALSE(s.screen().contains("Press any key"));
  // Esc leaves the word as it was.
  s.menu("Fgod<Esc>");
  EXPECT_EQ(s->currentWord->view(), found);
}

TEST(WordList, BrowseShowsTheCurrentWordInTheHeader) {
  ShellSession s;
  ASSERT_TRUE(s.start());
  s.menu("MB");
  const ScreenImage screen = s.screen();
  EXPECT_EQ(screen.text(1, 0, 22), "Current word          ");
  EXPECT_EQ(screen.text(2, 0, 22), "jesus                 ");
  // The verse window covers the list.
  EXPECT_EQ(screen.text(4, 1, 12), "Genesis 1:1 ") << screen.dump();
}

}  // namespace
}  // namespace tolvar::test
