// settle and the navigation steps, at both ends of the Bible and across
// chapter and book ends.
#include "core/navigation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/concordance.h"
#include "tests/fixtures/fixtures.h"

namespace tolvar {
namespace {

using testing::TempFolder;

// Genesis has 50 chapters of 2 verses (chapter 50: 26), Exodus 3 chapters
// of 5, Revelation 22 chapters whose last has 21 verses, every other book
// one chapter of one verse.
std::vector<std::string> bibleLines() {
  std::vector<std::string> lines;
  auto add = [&](int book, int chapters, int verses, int lastVerses) {
    for (int c = 1; c <= chapters; ++c) {
      int n = c == chapters ? lastVerses : verses;
      for (int v = 1; v <= n; ++v) {
        lines.push_back(std::string(bookAbbreviations[book - 1]) + " " + std::to_string(c) + ":" +
                        std::to_string(v) + " word");
      }
    }
  };
  add(1, 50, 2, 26);
  add(2, 3, 5, 5);
  for (int b = 3; b < 66; ++b) add(b, 1, 1, 1);
  add(66, 22, 3, 21);
  return lines;
}

struct Shown : VersePresenter {
  void present(const VerseRef& ref) override { shown.push_back(ref); }
  std::vector<VerseRef> shown;
};

class NavigationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testing::buildDataSet(bibleLines()));
    concordance.startUp();
  }
  TempFolder folder;
  testing::FatalTrap trap;
  Concordance concordance;
  ScriptureText& text = concordance.text();
  Shown shown;
};

TEST_F(NavigationTest, Steps) {
  struct Case {
    VerseRef from;
    StepKind kind;
    VerseRef to;
    bool end;
  } cases[] = {
      {{1, 1, 1}, StepKind::previousVerse, {1, 1, 1}, false},
      {{66, 22, 21}, StepKind::nextVerse, {66, 22, 21}, true},
      {{2, 3, 5}, StepKind::previousBook, {2, 1, 1}, false},
      {{2, 1, 1}, StepKind::previousBook, {1, 1, 1}, false},
      {{1, 1, 1}, StepKind::previousBook, {1, 1, 1}, false},
      {{2, 1, 1}, StepKind::previousChapter, {1, 50, 1}, false},
      {{2, 2, 3}, StepKind::previousChapter, {2, 2, 1}, false},
      {{2, 2, 1}, StepKind::previousChapter, {2, 1, 1}, false},
      {{1, 2, 1}, StepKind::previousVerse, {1, 1, 2}, false},
      {{2, 1, 1}, StepKind::previousVerse, {1, 50, 26}, false},
      {{1, 1, 2}, StepKind::nextVerse, {1, 2, 1}, false},
      {{1, 50, 26}, StepKind::nextVerse, {2, 1, 1}, false},
      {{1, 50, 26}, StepKind::nextChapter, {2, 1, 1}, false},
      {{1, 7, 2}, StepKind::nextChapter, {1, 8, 1}, false},
      {{1, 7, 2}, StepKind::nextBook, {2, 1, 1}, false},
      {{66, 3, 1}, StepKind::nextBook, {66, 22, 21}, true},
      {{66, 22, 21}, StepKind::nextChapter, {66, 22, 21}, true},
      {{65, 1, 1}, StepKind::nextVerse, {66, 1, 1}, false},
      {{1, 3, 2}, StepKind::settleOnly, {1, 3, 2}, false},
      {{1, 3, 9}, static_cast<StepKind>(99), {1, 4, 1}, false},  // a missing verse moves on
  };
  for (const Case& c : cases) {
    VerseRef ref = c.from;
    shown.shown.clear();
    bool end = step(ref, c.kind, text, &shown);
    EXPECT_EQ(ref, c.to) << formatReference(c.from, ReferenceForm::full) << " kind "
                         << static_cast<int>(c.kind);
    EXPECT_EQ(end, c.end) << formatReference(c.from, ReferenceForm::full) << " kind "
                          << static_cast<int>(c.kind);
    // A clamp at the end shows the verse it stopped at, like any other.
    EXPECT_EQ(shown.shown, std::vector<VerseRef>{c.to});
  }
}

TEST_F(NavigationTest, Settle) {
  struct Case {
    VerseRef from;
    VerseRef to;
    bool end;
  } cases[] = {
      {{0, 0, 0}, {1, 1, 1}, false},      {{0, 5, 5}, {1, 1, 1}, false},
      {{1, 0, 5}, {1, 1, 1}, false},   // chapter 0 of Genesis: before the first book
      {{2, 0, 3}, {1, 50, 1}, false},  // last chapter of the previous book, verse 1
      {{2, 0, 0}, {2, 3, 5}, false},   // verse 0 first: chapter 255 of the same book
      {{2, 1, 0}, {1, 50, 26}, false},    {{1, 255, 255}, {1, 50, 26}, false},
      {{19, 1, 255}, {19, 1, 1}, false},  {{67, 1, 1}, {66, 22, 21}, true},
      {{255, 0, 0}, {66, 22, 21}, true},  {{66, 23, 1}, {66, 22, 21}, true},
      {{66, 22, 22}, {66, 22, 21}, true}, {{1, 51, 1}, {2, 1, 1}, false},
      {{2, 9, 9}, {3, 1, 1}, false},
  };
  for (const Case& c : cases) {
    VerseRef ref = c.from;
    EXPECT_EQ(settle(ref, text, nullptr), c.end) << formatReference(c.from, ReferenceForm::full);
    EXPECT_EQ(ref, c.to) << formatReference(c.from, ReferenceForm::full);
  }
}

}  // namespace
}  // namespace tolvar
