// PickList: sorted filling, the window's place and size, scrolling with the
// counter of a long list, the selection keys and the redraw of moved rows.
#include "ui/pick_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/screen_harness.h"
#include "ui/screen.h"

namespace tolvar {
namespace {

using test::ScreenHarness;
using test::ScreenImage;

std::string repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// "item number 00" .. : sorted order equals insertion order, values = index.
void fill(PickList& list, int n) {
  for (int i = 0; i < n; ++i) {
    char text[32];  // room for any int, so no warning of a cut
    std::snprintf(text, sizeof text, "item number %02d", i);
    list.addItem(text);
  }
}

TEST(PickList, SortedListKeepsTextOrderWithInsertionValues) {
  PickList list(kPickListCentre, kPickListCentre, ItemOrder::sorted);
  list.addItem("gamma");
  list.addItem("beta");
  list.addItem("alpha");
  list.addItem("beta");
  std::vector<std::string> texts;
  std::vector<int> values;
  for (const ListNode* node = list.items().front(); node != nullptr; node = node->next()) {
    const auto& item = static_cast<const TextItem&>(*node);
    texts.push_back(item.text());
    values.push_back(item.value());
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"alpha", "beta", "beta", "gamma"}));
  EXPECT_EQ(values, (std::vector<int>{2, 1, 3, 0}));  // an equal text goes after
}

// The texts and values of a list, in order.
std::vector<std::pair<std::string, int>> contents(PickList& list) {
  std::vector<std::pair<std::string, int>> out;
  for (const ListNode* node = list.items().front(); node != nullptr; node = node->next()) {
    const auto& item = static_cast<const TextItem&>(*node);
    out.emplace_back(item.text(), item.value());
  }
  return out;
}

// A batch gives the list that adding its items one by one gives: in random,
// ascending and descending order, with repeated texts, onto an empty list
// and onto one that already holds items.
TEST(PickList, ABatchOfItemsEndsAsTheItemsAddedOneByOne) {
  std::mt19937 random(7);
  for (ItemOrder order : {ItemOrder::sorted, ItemOrder::asInserted}) {
    for (int round = 0; round < 40; ++round) {
      std::vector<std::string> before, batch;
      const int alphabet = 1 + round % 6;  // few letters: many equal texts
      auto text = [&] { return std::string(1, static_cast<char>('a' + random() % alphabet)) + "x"; };
      for (int i = 0; i < round % 4; ++i) before.push_back(text());
      for (int i = 0; i < 1 + round % 25; ++i) batch.push_back(text());
      if (round % 3 == 1) std::sort(batch.begin(), batch.end());
      if (round % 3 == 2) std::sort(batch.rbegin(), batch.rend());
      PickList oneByOne(kPickListCentre, kPickListCentre, order);
      PickList batched(kPickListCentre, kPickListCentre, order);
      for (const std::string& t : before) {
        oneByOne.addItem(t);
        batched.addItem(t);
      }
      std::vector<std::unique_ptr<TextItem>> items;
      for (const std::string& t : batch) {
        oneByOne.addNode(std::make_unique<TextItem>(t, 0));
        items.push_back(std::make_unique<TextItem>(t, 0));
      }
      batched.addNodes(std::move(items));
      EXPECT_EQ(contents(batched), contents(oneByOne)) << "round " << round;
    }
  }
}

TEST(PickList, ShortListIsCentredWithoutCounter) {
  ScreenHarness h;
  PickList list(kPickListCentre, kPickListCentre, ItemOrder::sorted);
  for (const char* text : {"Genesis", "Exodus", "Leviticus 12", "Numbers", "Ruth"}) list.addItem(text);
  Key last = 0;
  EXPECT_FALSE(h.run([&] { list.runPickList(keyboard(), -1, last); }));
  const ScreenImage s = h.screen();
  // 5 items of at most 12 characters: 14 x 7 at row 9, column 33.
  EXPECT_EQ(s.text(9, 33, 14), "╔" + repeat("═", 12) + "╗");
  EXPECT_EQ(s.text(15, 33, 14), "╚" + repeat("═", 12) + "╝");
  EXPECT_EQ(s.text(10, 34, 12), "Exodus      ");
  EXPECT_EQ(s.text(14, 34, 12), "Ruth        ");
  EXPECT_EQ(s.attributeRow(10, 34, 45), repeat("4F", 12));
  EXPECT_EQ(s.attributeRow(11, 34, 45), repeat("1F", 12));
  // The shadow: one column right of the frame, one row below it.
  EXPECT_EQ(s.text(10, 47, 1), "█");
  EXPECT_EQ(s.text(16, 34, 1), "▀");
}

TEST(PickList, LongListScrollsAndCounts) {
  struct Case {
    int selected;
    int firstShown;
    const char* counter;
  };
  for (const Case c : {Case{30, 20, " 31 of  50"}, Case{45, 30, " 46 of  50"}, Case{10, 0, " 11 of  50"},
                       Case{11, 1, " 12 of  50"}}) {
    ScreenHarness h;
    PickList list(kPickListCentre, kPickListCentre, ItemOrder::sorted);
    fill(list, 50);
    Key last = 0;
    EXPECT_FALSE(h.run([&] { list.runPickList(keyboard(), c.selected, last); }));
    const ScreenImage s = h.screen();
    // Width 14 + 2 = 16 at column 32, height 22 at row 1.
    char first[32], lastShown[32], chosen[32];
    std::snprintf(first, sizeof first, "item number %02d", c.firstShown);
    std::snprintf(lastShown, sizeof lastShown, "item number %02d", c.firstShown + 19);
    std::snprintf(chosen, sizeof chosen, "item number %02d", c.selected);
    EXPECT_EQ(s.text(2, 33, 14), first) << c.selected;
    EXPECT_EQ(s.text(21, 33, 14), lastShown) << c.selected;
    const int chosenRow = 2 + c.selected - c.firstShown;
    EXPECT_EQ(s.text(chosenRow, 33, 14), chosen);
    EXPECT_EQ(s.attributeAt(chosenRow, 33), 0x4F);
    EXPECT_EQ(s.text(1, 34, 10), c.counter) << c.selected;
    EXPECT_EQ(s.text(1, 32, 2), "╔═");
  }
}

TEST(PickList, SelectionKeys) {
  struct Case {
    int initial;
    const char* script;
    int expected;
    Key lastKey;
  };
  const Case cases[] = {
      {0, "<Up><Enter>", 0, kKeyEnter},     {49, "<Down><Enter>", 49, kKeyEnter},
      {40, "<PgDn><Enter>", 49, kKeyEnter}, {30, "<PgDn><Enter>", 49, kKeyEnter},
      {20, "<PgDn><Enter>", 39, kKeyEnter}, {25, "<PgUp><Enter>", 6, kKeyEnter},
      {5, "<PgUp><Enter>", 0, kKeyEnter},   {10, "<Down><Down><Esc>", 12, kKeyEsc},
      {-1, "<Enter>", 0, kKeyEnter},        {7, "x<Left><Home><Enter>", 7, kKeyEnter},
      {99, "<Down><Enter>", 1, kKeyEnter},  // a value no item has selects the first
  };
  for (const Case& c : cases) {
    ScreenHarness h;
    PickList list(kPickListCentre, kPickListCentre, ItemOrder::sorted);
    fill(list, 50);
    h.type(c.script);
    Key last = 0;
    int got = -2;
    ASSERT_TRUE(h.run([&] { got = list.runPickList(keyboard(), c.initial, last); })) << c.script;
    EXPECT_EQ(got, c.expected) << c.initial << " " << c.script;
    EXPECT_EQ(last, c.lastKey) << c.script;
  }
}

TEST(PickList, MovingRedrawsOldAndNewRowAndClosingRestoresTheScreen) {
  ScreenHarness h;
  PickList list(3, 10, ItemOrder::sorted);
  for (const char* text : {"one", "two", "three"}) list.addItem(text);
  initScreen();
  setCursorPosition(7, 3);
  const std::string before = h.row(5);
  h.type("<Down>");
  Key last = 0;
  EXPECT_FALSE(h.run([&] { list.runPickList(keyboard(), -1, last); }));
  ASSERT_EQ(h.display().frames().size(), 2u);
  const ScreenImage& moved = h.display().frames()[1];
  // Sorted: one, three, two at rows 4, 5, 6 from column 11.
  EXPECT_EQ(moved.text(4, 11, 5), "one  ");
  EXPECT_EQ(moved.attributeAt(4, 11), 0x1F);
  EXPECT_EQ(moved.attributeAt(5, 11), 0x4F);
  // The list leaves the hardware cursor alone.
  EXPECT_EQ(moved.cursor().row, 7);
  EXPECT_EQ(moved.cursor().column, 3);

  // Running again from the value returned, then Esc: the screen comes back.
  h.type("<Esc>");
  int value = -1;
  ASSERT_TRUE(h.run([&] { value = list.runPickList(keyboard(), 2, last); }));
  EXPECT_EQ(value, 2);
  EXPECT_EQ(h.row(5), before);
}

TEST(PickList, EmptyListReturnsAtOnce) {
  ScreenHarness h;
  PickList list(kPickListCentre, kPickListCentre, ItemOrder::sorted);
  Key last = 0;
  int value = 0;
  ASSERT_TRUE(h.run([&] { value = list.runPickList(keyboard(), 4, last); }));
  EXPECT_EQ(value, 4);
  EXPECT_EQ(last, kKeyEsc);
}

}  // namespace
}  // namespace tolvar
