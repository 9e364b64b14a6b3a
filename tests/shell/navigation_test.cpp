// Search, Next and Previous on the current word, with the word history.
#include <gtest/gtest.h>

#include "tests/shell/shell_session.h"

namespace tolvar::test {
namespace {

// "alpha" in Genesis 1:1 to 1:30.
std::vector<std::string> alphaVerses() {
  std::vector<std::string> lines;
  // Each of these verses holds "alpha" once, so the nth hit is verse n; the Revelation line has
  // none and gives "amen" its single hit.
  for (int v = 1; v <= 30; ++v) lines.push_back("Gen 1:" + std::to_string(v) + " Alpha beta.");
  lines.push_back("Rev 1:1 Amen.");
  return lines;
}

// The cast is needed because braces refuse to narrow an int to the 8-bit field.
VerseRef gen(int verse) { return VerseRef{1, 1, static_cast<std::uint8_t>(verse)}; }

TEST(Navigation, PreviousWalksBackAndNextForwardAgain) {
  ShellSession s(alphaVerses());
  ASSERT_TRUE(s.start());
  s.menu("Falpha<Enter>");
  ASSERT_EQ(s->currentWord->view(), "alpha");
  struct Step {
    const char* key;
    int verse;
    // Null means that no message box may be on the screen after the key.
    const char* message;
  };
  // The steps share one session, so their order matters. After S, N, N the history holds verses 1,
  // 2, 3; the first P takes the newest entry, which is the current verse 3, and only the second
  // moves back to 2.
  const Step steps[] = {
      {"S", 1, nullptr},
      {"N", 2, nullptr},
      {"N", 3, nullptr},
      {"P", 3, nullptr},
      {"p", 2, nullptr},
      {"P", 1, nullptr},
      {"P", 1, "Exhaused History : Press any key"},
      {"N", 2, nullptr},
      {"n", 3, nullptr},
      {"N", 4, nullptr},
  };
  for (const Step& step : steps) {
    s.menu(step.key);
    EXPECT_EQ(referenceText(s->currentVerse), referenceText(gen(step.verse))) << step.key;
    EXPECT_EQ(s.screen().contains("Press any key"), step.message != nullptr) << s.screen().dump();
    if (step.message) {
      EXPECT_TRUE(s.screen().contains(step.message));
    }
  }
  // Each verse reached is shown; Search started with an empty window.
  const std::vector<std::string> rows = verseRows(s.screen());
  EXPECT_EQ(std::count(rows.begin(), rows.end(), "Genesis 1:4"), 1) << s.screen().dump();
}

TEST(Navigation, TheHistoryKeepsTheLast25Hits) {
  ShellSession s(alphaVerses());
  ASSERT_TRUE(s.start());
  // S reaches verse 1 and the 25 N's reach verse 26: 26 hits, one more than the history keeps, so
  // verse 1 drops out.
  std::string keys = "Falpha<Enter>S";
  for (int i = 0; i < 25; ++i) keys += "N";
  s.menu(keys);
  EXPECT_EQ(referenceText(s->currentVerse), referenceText(gen(26)));
  EXPECT_EQ(s->wordHistory.size(), 25);
  // The first P repeats verse 26, so the 25th lands on 26 - 24 = 2, the oldest hit kept.
  s.menu(std::string(25, 'P'));
  EXPECT_EQ(referenceText(s->currentVerse), referenceText(gen(2)));
  EXPECT_FALSE(s.menu("P"));
  EXPECT_TRUE(s.screen().contains("Exhaused History"));
  EXPECT_EQ(referenceText(s->currentVerse), referenceText(gen(2)));
  // Search again continues the history from its end.
  s.menu(" S");
  EXPECT_EQ(referenceText(s->currentVerse), referenceText(gen(1)));
  // A history cleared by Search would hold 1 entry here.
  EXPECT_EQ(s->wordHistory.size(), 25);
}

TEST(Navigation, NoMoreOccurrencesAtTheEnd) {
  ShellSession s(alphaVerses());
  ASSERT_TRUE(s.start());
  s.menu("Famen<Enter>S");
  EXPECT_EQ(referenceText(s->currentVerse), "Revelation 1:1 ");
  EXPECT_FALSE(s.menu("N"));
  EXPECT_TRUE(s.screen().contains("No more occurences : Press any key"));
  EXPECT_EQ(referenceText(s->currentVerse), "Revelation 1:1 ");
}

}  // namespace
}  // namespace tolvar::test
