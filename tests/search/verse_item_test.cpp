// VerseItem: its reference text, its order against other verses, and a
// sorted pick list of VerseItems shown headless.
#include "search/verse_item.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/screen_harness.h"
#include "ui/pick_list.h"

namespace tolvar {
namespace {

using test::ScreenHarness;

TEST(VerseItem, TextIsTheReferenceWithBookAndChapterAndValueZero) {
  const VerseItem item(VerseRef{43, 3, 16});
  EXPECT_EQ(item.text(), "John 3:16 ");
  EXPECT_EQ(item.value(), 0);
  EXPECT_TRUE(item.verse() == (VerseRef{43, 3, 16}));
}

TEST(VerseItem, ComparesByVerseNotByText) {
  struct Case {
    VerseRef mine;
    VerseRef other;
    int expected;
  };
  const Case cases[] = {
      {{43, 3, 16}, {43, 3, 16}, 0},        {{43, 3, 16}, {1, 1, 1}, -1},  // the other comes before
      {{1, 1, 1}, {43, 3, 16}, 1},                                         // the other comes after
      {{1, 2, 1}, {1, 10, 1}, 1},   // chapter 10 after 2, though "10" sorts first as text
      {{1, 1, 10}, {1, 1, 2}, -1},  // verse 2 before 10
      {{19, 119, 105}, {19, 119, 104}, -1}, {{2, 1, 1}, {1, 50, 26}, -1},  // the book decides first
  };
  for (const Case& c : cases) {
    const VerseItem mine(c.mine);
    const VerseItem other(c.other);
    EXPECT_EQ(mine.compare(other), c.expected) << mine.text() << "against " << other.text();
  }
  // Against a plain text item it orders as text items do.
  const VerseItem john(VerseRef{43, 3, 16});
  const TextItem text("Acts", 0);
  EXPECT_EQ(john.compare(text), TextItem("John 3:16 ", 0).compare(text));
}

TEST(VerseItem, SortedPickListHoldsVersesInOrderAndShowsTheirReferences) {
  ScreenHarness h;
  PickList list(kPickListCentre, kPickListCentre, ItemOrder::sorted);
  // Scrambled; values follow the order of adding.
  const VerseRef added[] = {{43, 3, 16}, {1, 10, 1},  {66, 22, 21}, {1, 1, 10},
                            {1, 1, 2},   {43, 3, 16}, {1, 2, 1},    {19, 119, 105}};
  for (const VerseRef& verse : added) list.addNode(std::make_unique<VerseItem>(verse));

  std::vector<std::string> texts;
  std::vector<int> values;
  for (const ListNode* node = list.items().front(); node != nullptr; node = node->next()) {
    const auto& item = static_cast<const TextItem&>(*node);
    texts.push_back(item.text());
    values.push_back(item.value());
  }
  const std::vector<std::string> expected = {"Genesis 1:2 ",  "Genesis 1:10 ",    "Genesis 2:1 ",
                                             "Genesis 10:1 ", "Psalms 119:105 ",  "John 3:16 ",
                                             "John 3:16 ",    "Revelation 22:21 "};
  EXPECT_EQ(texts, expected);
  EXPECT_EQ(values, (std::vector<int>{4, 3, 6, 1, 7, 0, 5, 2})) << "an equal verse goes after";

  // Shown: 8 rows of the widest text (17) in a 19 x 10 window at row 7,
  // column 30; Down Down Enter chooses the third verse.
  h.type("<Down><Down><Enter>");
  Key last = 0;
  int chosen = -1;
  ASSERT_TRUE(h.run([&] { chosen = list.runPickList(keyboard(), -1, last); }));
  EXPECT_EQ(chosen, 6);
  EXPECT_EQ(last, kKeyEnter);
  ASSERT_FALSE(h.display().frames().empty());
  const test::ScreenImage& shown = h.display().frames().back();
  for (int i = 0; i < static_cast<int>(expected.size()); ++i) {
    std::string padded = expected[static_cast<std::size_t>(i)];
    padded.resize(17, ' ');
    EXPECT_EQ(shown.text(8 + i, 31, 17), padded) << "row " << i << "\n" << shown.dump();
  }
  EXPECT_EQ(shown.attributeAt(10, 31), 0x4F) << "the third verse selected";
  EXPECT_EQ(shown.attributeAt(8, 31), 0x1F);
}

}  // namespace
}  // namespace tolvar
