// The Combined dialog: its window and headings, building the pattern with
// Add, Delete, Wipe and the Phrase prompt, counting, stepping through the
// hits with the search words highlighted, the browsing keys, and the
// Selected output scope that runs the same pattern.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "tests/fixtures/fixtures.h"
#include "tests/shell/shell_session.h"
#include "ui/dialogs.h"
#include "ui/palette.h"

namespace tolvar::test {
namespace {

// Eight verses with known word counts: sun 5, moon 5, star 4, sky 3, rain 1.
// Verses with sun and moon: Genesis 1:1, 1:2 and 2:1.
std::vector<std::string> skyVerses() {
  return {
      "Gen 1:1 Sun moon star sky.", "Gen 1:2 Sun moon.",      "Gen 1:3 Moon star.", "Gen 1:4 Sun star sky.",
      "Gen 1:5 Moon sky.",          "Gen 2:1 Sun moon star.", "Ex 1:1 Rain sun.",   "Rev 1:1 Amen.",
  };
}

// A palette whose verse text (8), highlight (9) and menu (10) colours differ,
// so that the screen tells them apart.
constexpr std::uint8_t kVerseAttribute = 0x17;
constexpr std::uint8_t kHighlightAttribute = 0x1E;
constexpr std::uint8_t kMenuAttribute = 0x30;

void writePalette() {
  tolvar::testing::writeFile(
      kPaletteFileName,
      std::vector<std::uint8_t>{0x1F, 0x1F, 0x4F, 0x1F, 0x1F, 0x71, 0x4F, 0x4F, kVerseAttribute,
                                kHighlightAttribute, kMenuAttribute, 0x1F, 0x1F});
}

// A started shell on the sky verses (or the King James set) with that palette.
struct Session : ShellSession {
  Session() : ShellSession(skyVerses()) { writePalette(); }
  explicit Session(Kjv kjv) : ShellSession(kjv) { writePalette(); }
};

const std::string kDialogLine = "<Esc> Add Delete Find Occurences Search Next Previous View Wipe Quick Help";

// The dialog's (and the verse window's) text rows, blanks at the end cut.
std::vector<std::string> rows(const ShellSession& s) { return verseRows(s.screen()); }

// The rows up to the last one that is not empty.
std::vector<std::string> shownRows(const ShellSession& s) {
  std::vector<std::string> r = rows(s);
  while (!r.empty() && r.back().empty()) r.pop_back();
  return r;
}

std::vector<std::string> wordsOf(const ItemList& list) {
  std::vector<std::string> out;
  for (const WordRecord* word : showList(list)) out.emplace_back(word->view());
  return out;
}

TEST(CombinedSearch, OpensOverTheVerseWindowWithTheHeadings) {
  Session s;
  ASSERT_TRUE(s.start());
  EXPECT_FALSE(s.menu("C"));
  const ScreenImage screen = s.screen();
  EXPECT_EQ(shownRows(s), (std::vector<std::string>{
                              "Words currently on search list: Combined Search",
                              "Generators (verse must contain at least one)",
                              "Restricters (verse must contain all)",
                              "Eliminators (verse must not contain)",
                          }))
      << screen.dump();
  EXPECT_EQ(screen.row(24).substr(0, kDialogLine.size()), kDialogLine);
  // A framed window at row 3, column 23, 57 by 20, in the menu colour.
  EXPECT_EQ(screen.text(3, 23, 1), "╔");
  EXPECT_EQ(screen.text(3, 79, 1), "╗");
  EXPECT_EQ(screen.text(22, 23, 1), "╚");
  EXPECT_EQ(screen.text(22, 79, 1), "╝");
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02X", kMenuAttribute);
  std::string menuRow;
  for (int c = 23; c <= 79; ++c) menuRow += hex;
  for (int r = 3; r <= 22; ++r) EXPECT_EQ(screen.attributeRow(r, 23, 79), menuRow) << r;
  // The word list beside it stays in the verse colour.
  EXPECT_EQ(screen.attributeAt(5, 5), kVerseAttribute);
}

TEST(CombinedSearch, TitleShowsRadiusPhraseOrCombined) {
  struct Case {
    const char* typed;
    const char* title;
    std::vector<std::string> generators, restricters;
  };
  const Case cases[] = {
      {"sun moon", "Combined Search", {"moon"}, {"sun"}},
      {"#sun moon", "Phrase Search", {"moon"}, {"sun"}},
      {"@2 star sky", "Radius 2", {"sky"}, {"star"}},
      // Any character after "@" gives a radius: a space gives -16, of which
      // two characters are shown.
      {"@ sky", "Radius-1", {"sky"}, {}},
  };
  for (const Case& c : cases) {
    Session s;
    ASSERT_TRUE(s.start());
    EXPECT_FALSE(s.menu(std::string("CQ") + c.typed + "<Enter>"));
    EXPECT_EQ(rows(s)[0], std::string("Words currently on search list: ") + c.title) << c.typed << "\n"
                                                                                     << s.screen().dump();
    EXPECT_EQ(wordsOf(s->lists.generators), c.generators) << c.typed;
    EXPECT_EQ(wordsOf(s->lists.restricters), c.restricters) << c.typed;
  }
}

TEST(CombinedSearch, QuickSearchListsTheWordsUnderTheirHeadings) {
  Session s;
  ASSERT_TRUE(s.start());
  // The prompt: a field of 69 bytes (68 characters) with help, in a box 79
  // columns wide whose shadow stays on the screen: the word list's frame on
  // the rows below keeps its first column.
  const ScreenImage before = s.screen();
  EXPECT_FALSE(s.menu("CQ"));
  EXPECT_EQ(s.screen().text(11, 1, 8), "Phrase ►");
  EXPECT_EQ(s.screen().text(11, 77, 1), "◄");
  EXPECT_EQ(s.screen().text(10, 78, 1), "╗");
  EXPECT_TRUE(s.screen().contains("F1=Help"));
  for (int row : {13, 14}) {
    EXPECT_EQ(s.screen().text(row, 0, 1), before.text(row, 0, 1)) << row;
    EXPECT_EQ(s.screen().attributeRow(row)[0], before.attributeRow(row)[0]) << row;
  }
  EXPECT_FALSE(s.menu("CQ" + std::string(70, 'x')));
  EXPECT_EQ(s.screen().text(11, 9, 69), std::string(68, 'x') + "◄");
  // Rarest first: star (4) is the generator; the restricters are added from
  // the last typed word to the first, sun (5) in front of moon (5).
  EXPECT_FALSE(s.menu("CQsun moon star<Enter>"));
  EXPECT_EQ(shownRows(s), (std::vector<std::string>{
                              "Words currently on search list: Combined Search",
                              "Generators (verse must contain at least one)",
                              "star",
                              "Restricters (verse must contain all)",
                              "sun",
                              "moon",
                              "Eliminators (verse must not contain)",
                          }))
      << s.screen().dump();
}

TEST(CombinedSearch, AddAndDeleteAskForAList) {
  Session s;
  ASSERT_TRUE(s.start());
  EXPECT_FALSE(s.menu("CFstar<Enter>A"));
  EXPECT_EQ(s.screen().row(24).substr(0, 38), "<Esc> Generator Restriction Eliminator");
  // Other keys are ignored until G, R, E or Esc.
  s.menu("CFstar<Enter>AxqG<Esc>");
  EXPECT_EQ(wordsOf(s->lists.generators), std::vector<std::string>{"star"});
  s.menu("CFsun<Enter>aeFsky<Enter><Alt-A><Ctrl-R><Esc>");
  EXPECT_EQ(wordsOf(s->lists.eliminators), std::vector<std::string>{"sun"});
  EXPECT_EQ(wordsOf(s->lists.restricters), std::vector<std::string>{"sky"});
  // Esc cancels the choice.
  s.menu("CA<Esc><Esc>");
  EXPECT_EQ(wordsOf(s->lists.generators), std::vector<std::string>{"star"});

  struct Case {
    const char* keys;
    const char* message;
  };
  const Case cases[] = {
      {"CFstar<Enter>AG", "Word already on search list : Press any key"},
      {"CFmoon<Enter>DG", "Word not on search list : Press any key"},
      {"CFstar<Enter>DE", "Word not on search list : Press any key"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(s.menu(c.keys));
    EXPECT_TRUE(s.screen().contains(c.message)) << c.keys << "\n" << s.screen().dump();
    EXPECT_EQ(s.screen().row(24).substr(0, kDialogLine.size()), kDialogLine);
  }
  s.menu("CFstar<Enter>DG<Esc>");
  EXPECT_FALSE(s->lists.generators.notEmpty());
}

TEST(CombinedSearch, AWordBehindOthersOfItsFrequencyIsFoundAlreadyThere) {
  Session s;
  ASSERT_TRUE(s.start());
  // sun and moon occur 5 times each: the newer goes in front.
  s.menu("CFsun<Enter>AGFmoon<Enter>AG<Esc>");
  EXPECT_EQ(wordsOf(s->lists.generators), (std::vector<std::string>{"moon", "sun"}));
  EXPECT_FALSE(s.menu("CFsun<Enter>AG"));
  EXPECT_TRUE(s.screen().contains("Word already on search list")) << s.screen().dump();
  EXPECT_EQ(wordsOf(s->lists.generators), (std::vector<std::string>{"moon", "sun"}));
}

TEST(CombinedSearch, AddOrDeleteDropsThePhrase) {
  Session s;
  ASSERT_TRUE(s.start());
  s.menu("CQ#sun moon<Enter><Esc>");
  EXPECT_EQ(s->lists.phraseLength, 2);
  EXPECT_FALSE(s.menu("CFsky<Enter>AE"));
  EXPECT_EQ(s->lists.phraseLength, 0);
  EXPECT_EQ(rows(s)[0], "Words currently on search list: Combined Search");
  // The radius stays.
  s.menu("CQ@3 sun moon<Enter>Fstar<Enter>AR<Esc>");
  EXPECT_EQ(s->lists.radius, 3);
}

TEST(CombinedSearch, CountShowsTheMatchesUntilThePatternChanges) {
  Session s;
  ASSERT_TRUE(s.start());
  EXPECT_FALSE(s.menu("CQsun moon<Enter>O"));
  EXPECT_EQ(s->lists.matchCount, 3);
  EXPECT_EQ(shownRows(s).back(), "Number of verses matching pattern >    3") << s.screen().dump();
  // The last match is the current verse; the count went through the whole range.
  EXPECT_EQ(referenceText(s->currentVerse), "Genesis 2:1 ");
  // The count stays with the dialog and shows again when it reopens.
  EXPECT_FALSE(s.menu("C"));
  EXPECT_EQ(shownRows(s).back(), "Number of verses matching pattern >    3");

  // Every change of the pattern drops it from the window.
  // A cancelled list choice counts as a change too.
  const char* changes[] = {"Fsky<Enter>AE", "Fsun<Enter>DR", "A<Esc>", "Qstar<Enter>", "W"};
  for (const char* change : changes) {
    s.menu("CQsun moon<Enter>O<Esc>");
    ASSERT_EQ(s->lists.matchCount, 3);
    EXPECT_FALSE(s.menu(std::string("C") + change));
    EXPECT_EQ(s->lists.matchCount, -1) << change;
    EXPECT_FALSE(s.screen().contains("Number of verses")) << change << "\n" << s.screen().dump();
  }
  // Keys that change nothing keep it: a cancelled prompt, Find, View, others.
  const char* keep[] = {"Q<Esc>", "Fsky<Enter>", "V", "Z"};
  for (const char* k : keep) {
    s.menu("CQsun moon<Enter>O<Esc>");
    EXPECT_FALSE(s.menu(std::string("C") + k));
    EXPECT_EQ(shownRows(s).back(), "Number of verses matching pattern >    3") << k;
  }
}

TEST(CombinedSearch, CountsEliminatorsAndPhrases) {
  struct Case {
    const char* keys;
    int count;
  };
  const Case cases[] = {
      {"Qsun<Enter>", 5},
      {"Qsun<Enter>Fsky<Enter>AE", 3},                // without sky: 1:2, 2:1, Ex 1:1
      {"Qsun<Enter>Fstar<Enter>ARFsky<Enter>AE", 1},  // with star, without sky: 2:1
      {"Q#moon star<Enter>", 3},                      // 1:1, 1:3 and 2:1
      {"Q#star moon<Enter>", 0},
      {"Q@2 sun sky<Enter>", 0},  // never next to each other
      {"Q@3 sun sky<Enter>", 1},  // 1:4: one word between them
      {"Q@4 sun sky<Enter>", 2},  // and 1:1: two words between them
      {"Qrain amen<Enter>", 0},
  };
  for (const Case& c : cases) {
    Session s;
    ASSERT_TRUE(s.start());
    EXPECT_FALSE(s.menu(std::string("C") + c.keys + "O"));
    EXPECT_EQ(s->lists.matchCount, c.count) << c.keys;
    char line[48];
    std::snprintf(line, sizeof line, "Number of verses matching pattern >%5d", c.count);
    EXPECT_EQ(shownRows(s).back(), line) << c.keys << "\n" << s.screen().dump();
  }
}

TEST(CombinedSearch, CountRunsWithoutLookingAtTheKeyboard) {
  Session s;
  ASSERT_TRUE(s.start());
  // Keys typed during the count wait for the dialog: the count is complete,
  // and the Esc after it leaves the dialog.
  EXPECT_FALSE(s.menu("CQsun<Enter>O<Esc>"));
  EXPECT_EQ(s->lists.matchCount, 5);
  EXPECT_EQ(s.screen().row(24).substr(0, 4), "Find");
}

TEST(CombinedSearch, EmptyGeneratorsHaveNoActiveSearchList) {
  Session s;
  ASSERT_TRUE(s.start());
  // O says so while "Please Wait" stands on the status line.
  EXPECT_FALSE(s.menu("CO"));
  EXPECT_TRUE(s.screen().contains("No active search list : Press any key")) << s.screen().dump();
  EXPECT_EQ(s.screen().row(24).substr(0, 12), "Please Wait ");
  // Once the message is gone the count of none shows at once (W first drops
  // the count of the O above).
  EXPECT_FALSE(s.menu("CW"));
  EXPECT_FALSE(s.screen().contains("Number of verses matching pattern"));
  EXPECT_FALSE(s.menu("CO<Space>"));
  EXPECT_TRUE(s.screen().contains("Number of verses matching pattern >    0")) << s.screen().dump();
  const char* keys[] = {"CS", "CN", "CFsun<Enter>ARS"};
  for (const char* k : keys) {
    EXPECT_FALSE(s.menu(k));
    EXPECT_TRUE(s.screen().contains("No active search list : Press any key")) << k;
  }
  EXPECT_EQ(referenceText(s->currentVerse), "Genesis 1:1 ");
}

// The verse shown in the verse window: its reference and text rows.
void expectVerseShown(const ShellSession& s, const std::string& reference, const std::string& text) {
  const std::vector<std::string> r = rows(s);
  auto at = std::find(r.begin(), r.end(), reference);
  ASSERT_NE(at, r.end()) << reference << "\n" << s.screen().dump();
  ASSERT_NE(at + 1, r.end());
  EXPECT_EQ(*(at + 1), text);
}

// The attributes of the words of a verse's text row: one per word.
std::vector<std::uint8_t> wordAttributes(const ScreenImage& screen, int row) {
  std::vector<std::uint8_t> out;
  const std::string text = screen.text(row, 24, 55);
  for (std::size_t c = 0; c < text.size(); ++c)
    if (std::isalpha(static_cast<unsigned char>(text[c])) && (c == 0 || text[c - 1] == ' '))
      out.push_back(screen.attributeAt(row, 24 + static_cast<int>(c)));
  return out;
}

TEST(CombinedSearch, SearchNextAndPreviousStepThroughTheHits) {
  {
    Session s;
    ASSERT_TRUE(s.start());
    EXPECT_FALSE(s.menu("MTCQsun moon<Enter>S"));
    EXPECT_EQ(referenceText(s->currentVerse), "Genesis 1:1 ");
    // The dialog window stepped aside for the verse.
    EXPECT_FALSE(s.screen().contains("Words currently")) << s.screen().dump();
    expectVerseShown(s, "Genesis 1:1", "Sun moon star sky.");
    EXPECT_EQ(s.screen().row(24).substr(0, kDialogLine.size()), kDialogLine);
  }
  struct Step {
    const char* key;
    const char* verse;
    const char* message;
  };
  const Step steps[] = {
      {"N", "Genesis 1:2", nullptr},
      {"n", "Genesis 2:1", nullptr},
      {"N", "Genesis 2:1", "No more occurences : Press any key"},
      {"P", "Genesis 2:1", nullptr},
      {"p", "Genesis 1:2", nullptr},
      {"P", "Genesis 1:1", nullptr},
      {"P", "Genesis 1:1", "Exhausted history : Press any key"},
      {"N", "Genesis 1:2", nullptr},
      {"N", "Genesis 2:1", nullptr},
      {"N", "Genesis 2:1", "No more occurences : Press any key"},
  };
  // The keys typed one after the other, looked at after each step.
  std::string keys = "MTCQsun moon<Enter>S";
  for (const Step& step : steps) {
    keys += step.key;
    Session s;
    ASSERT_TRUE(s.start());
    EXPECT_FALSE(s.menu(keys));
    EXPECT_EQ(referenceText(s->currentVerse), std::string(step.verse) + " ") << keys;
    EXPECT_EQ(s.screen().contains("Press any key"), step.message != nullptr) << keys << "\n"
                                                                             << s.screen().dump();
    if (step.message) {
      EXPECT_TRUE(s.screen().contains(step.message)) << keys;
      // The search for another hit says so on the status line.
      if (std::string(step.message).starts_with("No more")) {
        EXPECT_EQ(s.screen().row(24).substr(0, 12), "Please Wait ") << keys;
      }
      keys += " ";
    } else {
      // The verse reached is the last one in the verse window.
      const std::vector<std::string> r = shownRows(s);
      ASSERT_GE(r.size(), 2u);
      EXPECT_EQ(r[r.size() - 2], step.verse) << keys << "\n" << s.screen().dump();
    }
    EXPECT_LE(s->searchHistory.size(), 3) << keys;
  }
}

// The last row of the screen that shows the text, or -1.
int lastRowWith(const ScreenImage& screen, const std::string& text) {
  for (int r = 24; r >= 0; --r)
    if (screen.row(r).find(text) != std::string::npos) return r;
  return -1;
}

// A generator added while a search runs joins it after the last hit: the
// position before its first verse is never shown, and its verses before the
// last hit are not gone back to.
TEST(CombinedSearch, AGeneratorAddedDuringASearchGoesOnAfterTheLastHit) {
  Session s;
  ASSERT_TRUE(s.start());
  s.menu("MT");
  EXPECT_FALSE(s.menu("CFsun<Enter>AGSN"));
  EXPECT_EQ(referenceText(s->currentVerse), "Genesis 1:2 ");
  std::vector<std::string> hits;
  for (const char* k : {"CFstar<Enter>AGN", "CN", "CN", "CN"}) {
    EXPECT_FALSE(s.menu(k));
    hits.push_back(referenceText(s->currentVerse));
  }
  EXPECT_EQ(hits, (std::vector<std::string>{"Genesis 1:3 ", "Genesis 1:4 ", "Genesis 2:1 ", "Exodus 1:1 "}));
  EXPECT_FALSE(s.menu("CN"));
  EXPECT_TRUE(s.screen().contains("No more occurences : Press any key"));
}

// The words' cursors are shared: the main menu's Search on a word of the
// pattern moves the cursor the dialog's search walks, and the dialog's next
// hit comes from where that left it.
TEST(CombinedSearch, TheMainMenusSearchMovesTheSharedCursor) {
  Session s;
  ASSERT_TRUE(s.start());
  s.menu("MT");
  EXPECT_FALSE(s.menu("CFsun<Enter>AGSNN"));
  EXPECT_EQ(referenceText(s->currentVerse), "Genesis 1:4 ");
  EXPECT_FALSE(s.menu("MWFsun<Enter>S"));
  EXPECT_EQ(referenceText(s->currentVerse), "Genesis 1:1 ");
  EXPECT_FALSE(s.menu("CN"));
  EXPECT_EQ(referenceText(s->currentVerse), "Genesis 1:1 ");
  EXPECT_FALSE(s.menu("CN"));
  EXPECT_EQ(referenceText(s->currentVerse), "Genesis 1:2 ");
}

TEST(CombinedSearch, TheSearchWordsAreHighlighted) {
  Session s;
  ASSERT_TRUE(s.start());
  EXPECT_EQ(s->output.highlightMode, HighlightMode::currentWord);
  EXPECT_FALSE(s.menu("CQsun sky<Enter>S"));
  // Highlight mode searchWords: the generator and the restricter.
  EXPECT_EQ(s->output.highlightMode, HighlightMode::searchWords);
  EXPECT_EQ(referenceText(s->currentVerse), "Genesis 1:1 ");
  ScreenImage screen = s.screen();
  int row = lastRowWith(screen, "Sun moon star sky.");
  ASSERT_GT(row, 0) << screen.dump();
  EXPECT_EQ(wordAttributes(screen, row), (std::vector<std::uint8_t>{kHighlightAttribute, kVerseAttribute,
                                                                    kVerseAttribute, kHighlightAttribute}))
      << screen.attributeRow(row);
  EXPECT_EQ(screen.attributeAt(row - 1, 24), kVerseAttribute);  // the reference
  // Eliminators are not highlighted: Enter shows the verse again.
  EXPECT_FALSE(s.menu("CFstar<Enter>AE<Enter>"));
  screen = s.screen();
  row = lastRowWith(screen, "Sun moon star sky.");
  EXPECT_EQ(wordAttributes(screen, row), (std::vector<std::uint8_t>{kHighlightAttribute, kVerseAttribute,
                                                                    kVerseAttribute, kHighlightAttribute}))
      << screen.dump();
  // The main menu's Next goes back to the current word.
  s.menu("Fsky<Enter>SN");
  EXPECT_EQ(s->output.highlightMode, HighlightMode::currentWord);
}

TEST(CombinedSearch, SearchStartsAgainAfterACount) {
  Session s;
  ASSERT_TRUE(s.start());
  EXPECT_FALSE(s.menu("CQsun moon<Enter>ON"));
  EXPECT_TRUE(s.screen().contains("No more occurences")) << s.screen().dump();
  EXPECT_EQ(referenceText(s->currentVerse), "Genesis 2:1 ");
  // S starts again from the front mark; P shows the hit again, then there is
  // nothing older.
  EXPECT_FALSE(s.menu("CQsun moon<Enter>ON SPP"));
  EXPECT_TRUE(s.screen().contains("Exhausted history")) << s.screen().dump();
  EXPECT_EQ(referenceText(s->currentVerse), "Genesis 1:1 ");
  EXPECT_EQ(s->searchHistory.size(), 1);
}

TEST(CombinedSearch, ViewBringsTheWindowBack) {
  Session s;
  ASSERT_TRUE(s.start());
  EXPECT_FALSE(s.menu("CQsun moon<Enter>SV"));
  EXPECT_EQ(rows(s)[0], "Words currently on search list: Combined Search") << s.screen().dump();
  EXPECT_EQ(rows(s)[2], "moon");
  // Find and Help leave it closed.
  EXPECT_FALSE(s.menu("CSFsky<Enter>"));
  EXPECT_FALSE(s.screen().contains("Words currently")) << s.screen().dump();
}

TEST(CombinedSearch, WipeEmptiesTheListsButKeepsTheRadius) {
  Session s;
  ASSERT_TRUE(s.start());
  EXPECT_FALSE(s.menu("CQ@3 sun sky<Enter>Fstar<Enter>AEOW"));
  EXPECT_EQ(shownRows(s), (std::vector<std::string>{
                              "Words currently on search list: Radius 3",
                              "Generators (verse must contain at least one)",
                              "Restricters (verse must contain all)",
                              "Eliminators (verse must not contain)",
                          }))
      << s.screen().dump();
  EXPECT_EQ(s->lists.matchCount, -1);
  EXPECT_EQ(s->lists.radius, 3);
  s.menu("CQ#sun moon<Enter>W<Esc>");
  EXPECT_EQ(s->lists.phraseLength, 0);
  EXPECT_FALSE(s->lists.generators.notEmpty());
}

TEST(CombinedSearch, PhrasePromptMessages) {
  Session s;
  ASSERT_TRUE(s.start());
  s.menu("CQsun moon<Enter>O<Esc>");
  EXPECT_FALSE(s.menu("CQ<Enter>"));
  EXPECT_TRUE(s.screen().contains("No phrase given : Press any key")) << s.screen().dump();
  EXPECT_EQ(wordsOf(s->lists.generators), std::vector<std::string>{"moon"});

  // Twenty words of one letter; a word not in the vocabulary takes its neighbour.
  std::string twenty = "a";
  for (int i = 1; i < 20; ++i) twenty += " a";
  EXPECT_FALSE(s.menu("CQ" + twenty + " <Enter>"));
  EXPECT_TRUE(s.screen().contains("Phrase too long : Press any key")) << s.screen().dump();
  // The lists stay; the pattern's phrase and radius were reset, so the count
  // has gone.
  EXPECT_EQ(wordsOf(s->lists.generators), std::vector<std::string>{"moon"});
  s.menu("CQsun moon<Enter>O<Esc>");
  EXPECT_FALSE(s.menu("CQ#" + twenty + " <Enter> "));
  EXPECT_EQ(s->lists.matchCount, -1);
  EXPECT_EQ(s->lists.phraseLength, 0);
  EXPECT_FALSE(s.screen().contains("Number of verses")) << s.screen().dump();
  s.menu("CQ" + twenty + "<Enter><Esc>");
  EXPECT_EQ(wordsOf(s->lists.generators), std::vector<std::string>{"amen"});
  EXPECT_FALSE(s->lists.restricters.notEmpty());
  EXPECT_FALSE(s.menu("CQ" + twenty + " a<Enter>"));
  EXPECT_TRUE(s.screen().contains("Phrase too long : Press any key"));
}

TEST(CombinedSearch, EscapeGivesTheScreenBack) {
  Session s;
  ASSERT_TRUE(s.start());
  s.menu("MT<Down>");
  EXPECT_FALSE(s.menu(""));
  const ScreenImage before = s.screen();
  EXPECT_FALSE(s.menu("CQsun moon<Enter>AGVW<Esc>"));
  const ScreenImage after = s.screen();
  for (int r = 0; r < 25; ++r) {
    EXPECT_EQ(after.row(r), before.row(r)) << r;
    EXPECT_EQ(after.attributeRow(r), before.attributeRow(r)) << r;
  }
}

// A count leaves the current verse on the last match, and the verse window
// under the dialog shows it: once the dialog is gone, Down goes on from
// there, to the verse the window shows it goes to.
TEST(CombinedSearch, ACountShowsTheLastMatchUnderTheDialog) {
  Session s;
  ASSERT_TRUE(s.start());
  s.menu("MT");
  EXPECT_FALSE(s.menu("CQsun moon<Enter>O"));
  EXPECT_TRUE(s.screen().contains("Number of verses matching pattern >    3")) << s.screen().dump();
  EXPECT_FALSE(s.menu("CQsun moon<Enter>O<Esc>"));
  EXPECT_EQ(referenceText(s->currentVerse), "Genesis 2:1 ");
  std::vector<std::string> r = shownRows(s);
  ASSERT_GE(r.size(), 2u) << s.screen().dump();
  EXPECT_EQ(r[r.size() - 2], "Genesis 2:1") << s.screen().dump();
  EXPECT_EQ(r.back(), "Sun moon star.");
  s.menu("<Down>");
  r = shownRows(s);
  EXPECT_EQ(r[r.size() - 2], "Exodus 1:1") << s.screen().dump();
}

TEST(CombinedSearch, BrowsingKeysCloseTheWindow) {
  Session s;
  ASSERT_TRUE(s.start());
  // In the Word display the arrows move the current word; the dialog steps
  // aside and the verse window is seen again.
  WordRecord* const before = s->currentWord;
  EXPECT_FALSE(s.menu("C<Down>"));
  EXPECT_EQ(s->words().indexOf(s->currentWord), s->words().indexOf(before) + 1);
  EXPECT_EQ(rows(s)[0], "Genesis 1:1") << s.screen().dump();
  // In the Text display they step the verse, and the verse reached is seen.
  s.menu("MT");
  EXPECT_FALSE(s.menu("C<Down>"));
  EXPECT_EQ(referenceText(s->currentVerse), "Genesis 1:2 ");
  EXPECT_FALSE(s.screen().contains("Words currently")) << s.screen().dump();
  expectVerseShown(s, "Genesis 1:2", "Sun moon.");
  // The dialog goes on: its keys still work, and V brings it back.
  EXPECT_FALSE(s.menu("C<Down><Down>V"));
  EXPECT_EQ(referenceText(s->currentVerse), "Genesis 1:4 ");
  EXPECT_EQ(rows(s)[0], "Words currently on search list: Combined Search") << s.screen().dump();
  EXPECT_EQ(s.screen().row(24).substr(0, kDialogLine.size()), kDialogLine);
}

TEST(CombinedSearch, StaleCountDroppedAfterTheRangeMoves) {
  const char* bookmarkKeys[] = {"BF", "BB", "BR"};
  for (const char* b : bookmarkKeys) {
    Session s;
    ASSERT_TRUE(s.start());
    s.menu("CQsun moon<Enter>O<Esc>");
    ASSERT_EQ(s->lists.matchCount, 3);
    s.menu(b);
    EXPECT_TRUE(s->lists.rangeChanged) << b;
    EXPECT_FALSE(s.menu("C"));
    EXPECT_FALSE(s.screen().contains("Number of verses")) << b << "\n" << s.screen().dump();
    EXPECT_FALSE(s->lists.rangeChanged);
    EXPECT_EQ(s->lists.matchCount, -1);
  }
  // Set, Jump and Exchange do not move the range.
  Session s;
  ASSERT_TRUE(s.start());
  s.menu("CQsun moon<Enter>O<Esc>BSBJBE");
  EXPECT_FALSE(s.menu("C"));
  EXPECT_EQ(shownRows(s).back(), "Number of verses matching pattern >    3");
}

TEST(CombinedSearch, TheRangeBoundsTheCountAndTheSearch) {
  Session s;
  ASSERT_TRUE(s.start());
  // Front at Genesis 1:2, back at Genesis 1:5.
  s.menu("MT<Down>BF<Down><Down><Down>BB");
  EXPECT_FALSE(s.menu("CQsun<Enter>O"));
  EXPECT_EQ(s->lists.matchCount, 2);  // 1:2 and 1:4
  EXPECT_FALSE(s.menu("CSNN"));
  EXPECT_TRUE(s.screen().contains("No more occurences")) << s.screen().dump();
  EXPECT_EQ(referenceText(s->currentVerse), "Genesis 1:4 ");
  // A range that ends before the first occurrence: nothing.
  s.menu("<Home>BBBR<Down><Down>BF<Home>BB");
  EXPECT_FALSE(s.menu("CQrain<Enter>O"));
  EXPECT_EQ(s->lists.matchCount, 0);
}

TEST(CombinedSearch, HelpTopics) {
  Session s;
  ASSERT_TRUE(s.start());
  std::vector<std::string> topics;
  setHelpHandler([&topics](const char* topic, KeySource&) { topics.emplace_back(topic ? topic : "(none)"); },
                 keyboard());
  EXPECT_FALSE(s.menu("CH<F1><Alt-H>Q<F1>"));
  EXPECT_EQ(topics,
            (std::vector<std::string>{"Complex Search", "Complex Search", "Complex Search", "Quick Search"}));
  setHelpHandler(nullptr);
}

TEST(CombinedSearch, QuickKeysPlayIntoTheDialog) {
  Session s;
  ASSERT_TRUE(s.start());
  // F3 holds "O": counting by a quick key.
  QuickKeyRecord& record = s->mainKeys.table().record(2);
  record.count = 1;
  record.keys[0] = makeKey(24, 'O');
  EXPECT_FALSE(s.menu("CQsun moon<Enter><F3>"));
  EXPECT_EQ(s->lists.matchCount, 3);
}

TEST(CombinedSearch, SelectedOutputRunsThePattern) {
  Session s;
  ASSERT_TRUE(s.start());
  // Genesis 1:1 was the last verse on the screen, but the file's first verse
  // still names its book and chapter: the file is a channel of its own.
  s.menu("CQsun moon<Enter><Esc>OFC");
  s.menu("OSD<Enter>y");
  const std::vector<std::uint8_t> bytes = tolvar::testing::readFile("tolvar.out");
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
            "Genesis 1:1 Sun moon star sky. \n2:Sun moon. \n2:1:Sun moon star. \n");
  // The matches were not recorded in the search history.
  EXPECT_EQ(s->searchHistory.size(), 0);
}

// The King James verses that hold all the words, and the first of them, read
// from the text the data set was built from.
struct KjvMatches {
  int count = 0;
  std::string first;
};

KjvMatches kjvVersesWithAll(const std::set<std::string>& wanted) {
  KjvMatches matches;
  std::ifstream in(tolvar::testing::kjvInputFile());
  std::string line;
  while (std::getline(in, line)) {
    // The words of the text: runs of letters and apostrophes, in lower case.
    std::set<std::string> words;
    const std::size_t textStart = line.find(' ', line.find(' ') + 1);
    std::string w;
    for (std::size_t i = textStart; i <= line.size(); ++i) {
      const char ch = i < line.size() ? line[i] : ' ';
      if (std::isalpha(static_cast<unsigned char>(ch)) || ch == '\'') {
        w += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      } else if (!w.empty()) {
        words.insert(w);
        w.clear();
      }
    }
    if (std::includes(words.begin(), words.end(), wanted.begin(), wanted.end())) {
      if (matches.count++ == 0) matches.first = line.substr(0, textStart);
    }
  }
  return matches;
}

TEST(CombinedSearchKjv, TheLordThyGod) {
  TOLVAR_REQUIRE_KJV();
  const KjvMatches expected = kjvVersesWithAll({"the", "lord", "thy", "god"});
  ASSERT_GT(expected.count, 0);
  EXPECT_EQ(expected.first, "Gen 3:14");
  Session s{ShellSession::Kjv{}};
  ASSERT_TRUE(s.start());
  EXPECT_FALSE(s.menu("CQthe lord thy god<Enter>O"));
  EXPECT_EQ(s->lists.matchCount, expected.count);
  char line[48];
  std::snprintf(line, sizeof line, "Number of verses matching pattern >%5d", expected.count);
  EXPECT_EQ(shownRows(s).back(), line) << s.screen().dump();
  EXPECT_EQ(wordsOf(s->lists.generators), std::vector<std::string>{"god"});
  EXPECT_EQ(wordsOf(s->lists.restricters), (std::vector<std::string>{"thy", "lord", "the"}));

  // S shows the first match with the four words highlighted.
  s.menu("MT");
  EXPECT_FALSE(s.menu("CS"));
  EXPECT_EQ(referenceText(s->currentVerse), "Genesis 3:14 ");
  const ScreenImage screen = s.screen();
  const int row = screen.findRow("And the LORD God said unto the serpent");
  ASSERT_GT(row, 0) << screen.dump();
  const std::vector<std::uint8_t> attributes = wordAttributes(screen, row);
  // And the LORD God said unto the serpent, ...
  ASSERT_GE(attributes.size(), 8u);
  EXPECT_EQ(std::vector<std::uint8_t>(attributes.begin(), attributes.begin() + 8),
            (std::vector<std::uint8_t>{kVerseAttribute, kHighlightAttribute, kHighlightAttribute,
                                       kHighlightAttribute, kVerseAttribute, kVerseAttribute,
                                       kHighlightAttribute, kVerseAttribute}))
      << screen.attributeRow(row);

  // The exact phrase: fewer verses, the first in Genesis 27:20.
  EXPECT_FALSE(s.menu("CQ#the lord thy god<Enter>OS"));
  EXPECT_EQ(s->lists.matchCount, 264);
  EXPECT_EQ(referenceText(s->currentVerse), "Genesis 27:20 ");
  EXPECT_FALSE(s.menu("CQ#the lord thy god<Enter>SN"));
  EXPECT_EQ(referenceText(s->currentVerse), "Exodus 15:26 ");
}

}  // namespace
}  // namespace tolvar::test
