// The display modes: what start-up shows, what each mode switch redraws,
// and the browsing keys in every mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/fixtures/fixtures.h"
#include "tests/shell/shell_session.h"
#include "ui/palette.h"
#include "ui/screen.h"

namespace tolvar::test {
namespace {

TEST(DisplayModes, StartUpShowsTheWordDisplay) {
  ShellSession s;
  ASSERT_TRUE(s.start());
  EXPECT_EQ(s->display.mode(), DisplayMode::word);
  s.menu("");
  const ScreenImage screen = s.screen();
  EXPECT_NE(screen.row(0).find("tolvar"), std::string::npos) << screen.dump();
  EXPECT_EQ(screen.attributeAt(0, 0), attributeOf(kColourBackground | kColourReversed));
  EXPECT_EQ(screen.text(1, 25, 30), "Bookmark:Matthew 1:1          ");
  EXPECT_EQ(screen.text(2, 25, 40), "Context:Genesis 1:1  - Revelation 22:21 ");
  EXPECT_EQ(screen.characterAt(7, 22), '<');
  EXPECT_EQ(screen.attributeAt(7, 22), attributeOf(kColourBackground));
  const std::vector<std::string> rows = verseRows(screen);
  EXPECT_EQ(rows[0], "Genesis 1:1");
  EXPECT_EQ(rows[1], "In the beginning God created the heaven and the earth.");
  EXPECT_EQ(screen.row(24).substr(0, 72),
            "Find Search Next Previous Combined Mode Help Bookmark Output Editor Data");
  // The current word is highlighted in the verse only where it occurs: not
  // in Genesis 1:1; the cursor stays hidden.
  EXPECT_FALSE(screen.cursorVisible());
}

// A second build in the same folder writes the book files as c01..c66;
// the program takes the names from bible.ind and reads them the same.
TEST(DisplayModes, ADataSetWithTheSecondSetOfBookFileNamesReadsTheSame) {
  ShellSession s;
  ASSERT_TRUE(tolvar::testing::buildDataSet(smallBible()));
  ASSERT_TRUE(std::filesystem::exists("c01"));
  ASSERT_FALSE(std::filesystem::exists("b01"));
  ASSERT_TRUE(s.start());
  s.menu("MTFRev 1:1<Enter>");
  EXPECT_EQ(referenceText(s->currentVerse), "Revelation 1:1 ");
  const std::vector<std::string> rows = verseRows(s.screen());
  EXPECT_NE(std::find(rows.begin(), rows.end(), "Revelation 1:1"), rows.end()) << s.screen().dump();
  EXPECT_TRUE(s.screen().contains("The grace of our Lord Jesus Christ be with you all."))
      << s.screen().dump();
}

TEST(DisplayModes, WordAndTextOnlyChangeTheMarker) {
  ShellSession s;
  ASSERT_TRUE(s.start());
  // Marks inside the verse window and the word list show what gets redrawn.
  putCell(21, 70, makeCell('X', 0x1F));
  putCell(21, 5, makeCell('Y', 0x1F));
  s.menu("MT");
  EXPECT_EQ(s->display.mode(), DisplayMode::text);
  ScreenImage screen = s.screen();
  EXPECT_EQ(screen.characterAt(7, 22), '>');
  EXPECT_EQ(screen.characterAt(21, 70), 'X');
  EXPECT_EQ(screen.characterAt(21, 5), 'Y');
  s.menu("MW");
  screen = s.screen();
  EXPECT_EQ(screen.characterAt(7, 22), '<');
  EXPECT_EQ(screen.characterAt(21, 70), 'X');
  EXPECT_EQ(screen.characterAt(21, 5), 'Y');
}

TEST(DisplayModes, BrowseAndBackRedrawsVerseWindowAndList) {
  ShellSession s;
  ASSERT_TRUE(s.start());
  putCell(21, 70, makeCell('X', 0x1F));
  putCell(21, 5, makeCell('Y', 0x1F));
  s.menu("MB");
  EXPECT_EQ(s->display.mode(), DisplayMode::browse);
  ScreenImage screen = s.screen();
  // Full width, 20 rows: the frame runs from column 0 to 79.
  EXPECT_EQ(s->display.verseWindow().left(), 1);
  EXPECT_EQ(s->display.verseWindow().width(), 78);
  EXPECT_EQ(s->display.verseWindow().height(), 18);
  EXPECT_EQ(verseRows(screen, 1, 78)[0], "Genesis 1:1");
  EXPECT_NE(screen.characterAt(21, 70), 'X');
  EXPECT_NE(screen.characterAt(21, 5), 'Y');
  putCell(21, 5, makeCell('Y', 0x1F));
  s.menu("MW");
  screen = s.screen();
  EXPECT_EQ(s->display.verseWindow().left(), 24);
  EXPECT_EQ(verseRows(screen)[0], "Genesis 1:1");
  EXPECT_EQ(screen.text(12, 1, 19), "jesus             2");
  // The list was drawn with force: cleared first.
  EXPECT_EQ(screen.characterAt(21, 5), ' ');
  EXPECT_EQ(screen.characterAt(7, 22), '<');
  // The header is cleared in the word displays.
  EXPECT_EQ(screen.text(1, 0, 22), std::string(22, ' '));
}

TEST(DisplayModes, DataWithoutANoteGivesBrowse) {
  ShellSession s;
  ASSERT_TRUE(s.start());
  s.menu("MD");
  EXPECT_EQ(s->display.mode(), DisplayMode::browse);
  EXPECT_EQ(s->display.verseWindow().height(), 18);
  EXPECT_TRUE(s->display.lowerWindowExists());
  EXPECT_FALSE(s->display.lowerWindowShown());
  // Any other key leaves the mode.
  s.menu("MX");
  EXPECT_EQ(s->display.mode(), DisplayMode::browse);
}

// The browsing keys move the current verse in every mode but Word.
TEST(DisplayModes, BrowsingKeysStepThroughVerses) {
  for (const char* mode : {"MT", "MB"}) {
    SCOPED_TRACE(mode);
    ShellSession s;
    ASSERT_TRUE(s.start());
    s.menu(mode);
    const WordRecord* word = s->currentWord;
    struct Step {
      const char* keys;
      VerseRef verse;
    };
    const Step steps[] = {
        {"<Up>", {1, 1, 1}},                                 // stays at Genesis 1:1
        {"<Down>", {1, 1, 2}}, {"<Down><Down>", {1, 2, 1}},  // over the chapter's end
        {"<PgUp>", {1, 1, 1}},  // from a chapter's first verse: the previous chapter
        {"<PgDn>", {1, 2, 1}}, {"<End>", {2, 1, 1}},
        {"<Up>", {1, 2, 2}},  // back over the book's start
        {"<Home>", {1, 1, 1}}, {"<Enter>", {1, 1, 1}},
    };
    for (const Step& step : steps) {
      s.menu(step.keys);
      EXPECT_EQ(referenceText(s->currentVerse), referenceText(step.verse)) << step.keys;
    }
    EXPECT_EQ(s->currentWord, word);
  }
}

TEST(DisplayModes, LeftAndRight) {
  ShellSession s;
  ASSERT_TRUE(s.start());
  s.menu("<Right>");
  EXPECT_EQ(s->display.mode(), DisplayMode::text);
  s.menu("<Left>");
  EXPECT_EQ(s->display.mode(), DisplayMode::word);
  s.menu("<Right>");
  s.menu("MB");
  // Consumed in Browse without a change.
  bool used = false;
  ASSERT_TRUE(s.run("", [&] { used = s->display.browseKey(scanCode(kKeyLeft)); }));
  EXPECT_TRUE(used);
  ASSERT_TRUE(s.run("", [&] { used = s->display.browseKey(scanCode(kKeyRight)); }));
  EXPECT_TRUE(used);
  EXPECT_EQ(s->display.mode(), DisplayMode::browse);
  ASSERT_TRUE(s.run("", [&] { used = s->display.browseKey(scanCodeOf('x')); }));
  EXPECT_FALSE(used);
}

// The Combined dialog steps aside for exactly the keys that browseKey takes.
TEST(DisplayModes, IsBrowseKeyNamesTheKeysBrowseKeyTakes) {
  ShellSession s;
  ASSERT_TRUE(s.start());
  s.menu("MB");
  for (int scan = 0; scan < 256; ++scan) {
    const auto code = static_cast<std::uint8_t>(scan);
    bool used = false;
    ASSERT_TRUE(s.run("", [&] { used = s->display.browseKey(code); }));
    EXPECT_EQ(BrowsingDisplay::isBrowseKey(code), used) << scan;
  }
}

TEST(DisplayModes, ArrowsAtTheMainMenuMoveTheWordInWordMode) {
  ShellSession s;
  ASSERT_TRUE(s.start());
  const VerseRef verse = s->currentVerse;
  s.menu("<Down><PgDn>");
  EXPECT_EQ(s->currentWord->view(), "our");  // jesus + 1 + 7
  EXPECT_EQ(referenceText(s->currentVerse), referenceText(verse));
}

}  // namespace
}  // namespace tolvar::test
