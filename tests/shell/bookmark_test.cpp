// The Bookmark menu and the bookmark and context lines.
#include <gtest/gtest.h>

#include "tests/shell/shell_session.h"
#include "ui/screen.h"

namespace tolvar::test {
namespace {

std::string bookmarkLine(const ShellSession& s) { return s.screen().text(1, 25, 30); }
std::string contextLine(const ShellSession& s) { return s.screen().text(2, 25, 54); }
// Blanks fill the field to its full width, so a comparison also fails when the tail of a longer,
// earlier line is left on the screen.
std::string padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

TEST(Bookmarks, SetThenJumpBack) {
  ShellSession s;
  ASSERT_TRUE(s.start());
  // In the Text display the arrows step the verse: two Downs go from Genesis 1:1 to 1:3, which S
  // then marks.
  EXPECT_FALSE(s.menu("MT<Down><Down>BS"));
  EXPECT_EQ(bookmarkLine(s), padded("Bookmark:Genesis 1:3 ", 30));
  EXPECT_EQ(s.screen().row(24).substr(0, 72),
            "Find Search Next Previous Combined Mode Help Bookmark Output Editor Data");
  s.menu("<End>");
  EXPECT_EQ(referenceText(s->currentVerse), "Exodus 1:1 ");
  s.menu("BJ");
  EXPECT_EQ(referenceText(s->currentVerse), "Genesis 1:3 ");
  // Jump only reads the bookmark; Exchange would have left Exodus 1:1 in it.
  EXPECT_EQ(referenceText(s->bookmark), "Genesis 1:3 ");
  // The verse jumped to is shown.
  const std::vector<std::string> rows = verseRows(s.screen());
  EXPECT_NE(std::find(rows.begin(), rows.end(), "Genesis 1:3"), rows.end()) << s.screen().dump();
}

TEST(Bookmarks, ExchangeTwiceReturns) {
  ShellSession s;
  ASSERT_TRUE(s.start());
  s.menu("MT<End>");
  // The bookmark starts out at Matthew 1:1, so the first exchange already has a verse to swap with
  // Exodus 1:1.
  s.menu("BE");
  EXPECT_EQ(referenceText(s->currentVerse), "Matthew 1:1 ");
  EXPECT_EQ(bookmarkLine(s), padded("Bookmark:Exodus 1:1 ", 30));
  s.menu("be");
  EXPECT_EQ(referenceText(s->currentVerse), "Exodus 1:1 ");
  EXPECT_EQ(bookmarkLine(s), padded("Bookmark:Matthew 1:1 ", 30));
}

TEST(Bookmarks, FrontBackAndResetBoundTheRange) {
  ShellSession s;
  ASSERT_TRUE(s.start());
  EXPECT_EQ(contextLine(s), padded("Context:Genesis 1:1  - Revelation 22:21 ", 54));
  // J moves to the bookmark's starting verse, Matthew 1:1, and F makes that the front mark.
  s.menu("MTBJBF");
  EXPECT_TRUE(s->lists.rangeChanged);
  // Cleared by hand, so that the next check shows B alone raising the flag again.
  s->lists.rangeChanged = false;
  s.menu("<Down>BB");
  EXPECT_TRUE(s->lists.rangeChanged);
  EXPECT_EQ(contextLine(s), padded("Context:Matthew 1:1  - Matthew 1:2 ", 54));
  // Searches stay in the range: jesus occurs in Matthew 1:1 and Revelation 22:21.
  s.menu("S");
  EXPECT_EQ(referenceText(s->currentVerse), "Matthew 1:1 ");
  EXPECT_FALSE(s.menu("N"));
  EXPECT_TRUE(s.screen().contains("No more occurences : Press any key")) << s.screen().dump();
  s->lists.rangeChanged = false;
  s.menu("BR");
  EXPECT_TRUE(s->lists.rangeChanged);
  EXPECT_EQ(contextLine(s), padded("Context:Genesis 1:1  - Revelation 22:21 ", 54));
  // Reset widens the range but leaves the current verse where the search put it.
  EXPECT_EQ(referenceText(s->currentVerse), "Matthew 1:1 ");
}

TEST(Bookmarks, OtherKeysChangeNothingButRedrawTheLines) {
  ShellSession s;
  ASSERT_TRUE(s.start());
  // Fills the 54 cells of the context line, columns 25 to 78, with marks that disappear only if
  // the line is really drawn again after Esc.
  for (int c = 25; c < 79; ++c) putCell(2, c, makeCell('#', 0x1F));
  s.menu("B<Esc>");
  EXPECT_EQ(contextLine(s), padded("Context:Genesis 1:1  - Revelation 22:21 ", 54));
  EXPECT_EQ(referenceText(s->bookmark), "Matthew 1:1 ");
  EXPECT_FALSE(s->lists.rangeChanged);
  // The menu's line while it waits.
  EXPECT_FALSE(s.menu("B"));
  EXPECT_EQ(s.screen().row(24).substr(0, 39), "Front Back Set Jump Exchange Reset Help");
}

}  // namespace
}  // namespace tolvar::test
