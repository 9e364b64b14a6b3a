// Tests of the linked list with a cursor: cursor moves, removal at the ends,
// plain and sorted insertion, text items, and random runs of every operation
// against a model of the list.
#include "ui/item_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace tolvar {
namespace {

// A node that records its destruction, to check ownership.
class CountedNode : public ListNode {
 public:
  CountedNode(int id, int* destroyed) : id(id), destroyed_(destroyed) {}
  ~CountedNode() override { ++*destroyed_; }
  int id;

 private:
  int* destroyed_;
};

std::vector<int> ids(const ItemList& list) {
  std::vector<int> out;
  for (ListNode* node = list.front(); node != nullptr; node = node->next())
    out.push_back(static_cast<CountedNode*>(node)->id);
  return out;
}

int currentId(const ItemList& list) {
  return list.hasCurrent() ? static_cast<CountedNode*>(list.current())->id : -1;
}

std::vector<std::string> texts(const ItemList& list) {
  std::vector<std::string> out;
  for (ListNode* node = list.front(); node != nullptr; node = node->next())
    out.push_back(static_cast<TextItem*>(node)->text());
  return out;
}

TEST(ItemList, EmptyListHasNoCursorAndCannotMove) {
  ItemList list;
  EXPECT_FALSE(list.notEmpty());
  EXPECT_FALSE(list.hasCurrent());
  EXPECT_FALSE(list.advance());
  EXPECT_FALSE(list.back());
  EXPECT_EQ(list.count(), 0);
  int key = 0;
  EXPECT_EQ(list.find(&key), 0);
}

TEST(ItemList, CursorWalksForwardAndBack) {
  int destroyed = 0;
  ItemList list;
  for (int i = 1; i <= 3; ++i) list.append(std::make_unique<CountedNode>(i, &destroyed));
  EXPECT_EQ(ids(list), (std::vector<int>{1, 2, 3}));
  list.rewind();
  EXPECT_EQ(currentId(list), 1);
  EXPECT_TRUE(list.advance());
  EXPECT_EQ(currentId(list), 2);
  EXPECT_TRUE(list.advance());
  EXPECT_FALSE(list.advance());  // now after the end
  EXPECT_FALSE(list.hasCurrent());
  EXPECT_FALSE(list.advance());  // stays after the end
  EXPECT_TRUE(list.back());      // from after the end to the last node
  EXPECT_EQ(currentId(list), 3);
  EXPECT_TRUE(list.back());
  EXPECT_TRUE(list.back());
  EXPECT_EQ(currentId(list), 1);
  EXPECT_FALSE(list.back());  // first node: no move
  EXPECT_EQ(currentId(list), 1);
  list.seek(2);
  EXPECT_EQ(currentId(list), 3);
  EXPECT_EQ(list.count(), 3);
  EXPECT_FALSE(list.hasCurrent());  // count leaves the cursor after the end
}

TEST(ItemList, RemovingTheLastNodeRewindsAndKeepsTheTail) {
  int destroyed = 0;
  ItemList list;
  for (int i = 1; i <= 3; ++i) list.append(std::make_unique<CountedNode>(i, &destroyed));
  list.toEnd();
  list.back();
  list.removeCurrent();
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(currentId(list), 1);  // back to the first node
  list.append(std::make_unique<CountedNode>(4, &destroyed));
  EXPECT_EQ(ids(list), (std::vector<int>{1, 2, 4}));  // linked at the real end
  list.seek(1);
  list.removeCurrent();  // a middle node: the cursor goes to the following one
  EXPECT_EQ(currentId(list), 4);
  EXPECT_EQ(ids(list), (std::vector<int>{1, 4}));
  list.rewind();
  list.removeCurrent();
  list.removeCurrent();
  EXPECT_FALSE(list.notEmpty());
  list.append(std::make_unique<CountedNode>(5, &destroyed));
  EXPECT_EQ(ids(list), (std::vector<int>{5}));
  EXPECT_EQ(destroyed, 4);
}

TEST(ItemList, AppendAtTheEndKeepsTheCursorAfterTheEnd) {
  int destroyed = 0;
  ItemList list;
  list.append(std::make_unique<CountedNode>(1, &destroyed));
  list.toEnd();
  list.append(std::make_unique<CountedNode>(2, &destroyed));
  EXPECT_FALSE(list.hasCurrent());
  EXPECT_TRUE(list.back());
  EXPECT_EQ(currentId(list), 2);
}

TEST(ItemList, InsertGoesInFrontOfTheCursor) {
  int destroyed = 0;
  ItemList list;
  list.append(std::make_unique<CountedNode>(1, &destroyed));
  list.append(std::make_unique<CountedNode>(3, &destroyed));
  list.seek(1);
  list.insert(std::make_unique<CountedNode>(2, &destroyed));
  EXPECT_EQ(currentId(list), 3);  // cursor stays on its node
  EXPECT_TRUE(list.back());
  EXPECT_EQ(currentId(list), 2);
  list.toEnd();
  list.insert(std::make_unique<CountedNode>(4, &destroyed));  // after the end: becomes the last
  list.append(std::make_unique<CountedNode>(5, &destroyed));
  EXPECT_EQ(ids(list), (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST(ItemList, ClearAndDestructionDeleteEveryNode) {
  int destroyed = 0;
  {
    ItemList list;
    for (int i = 0; i < 5; ++i) list.append(std::make_unique<CountedNode>(i, &destroyed));
    list.clear();
    EXPECT_EQ(destroyed, 5);
    EXPECT_FALSE(list.notEmpty());
    for (int i = 0; i < 3; ++i) list.append(std::make_unique<CountedNode>(i, &destroyed));
  }
  EXPECT_EQ(destroyed, 8);
}

TEST(ItemList, LongListIsTornDownWithoutDeepRecursion) {
  int destroyed = 0;
  {
    ItemList list;
    for (int i = 0; i < 200000; ++i) list.append(std::make_unique<CountedNode>(i, &destroyed));
  }
  EXPECT_EQ(destroyed, 200000);
}

TEST(ItemList, FindByIdentityAndByValue) {
  ItemList list;
  auto first = std::make_unique<TextItem>("a", 7);
  auto second = std::make_unique<TextItem>("b", 9);
  ListNode* secondNode = second.get();
  list.append(std::move(first));
  list.append(std::move(second));
  int16_t nine = 9;
  EXPECT_EQ(list.find(&nine), 1);
  EXPECT_EQ(list.current(), secondNode);
  int16_t absent = 3;
  EXPECT_EQ(list.find(&absent), 2);
  EXPECT_FALSE(list.hasCurrent());
  // The plain node answers by identity.
  int destroyed = 0;
  ItemList plain;
  auto node = std::make_unique<CountedNode>(1, &destroyed);
  const ListNode* key = node.get();
  plain.append(std::make_unique<CountedNode>(0, &destroyed));
  plain.append(std::move(node));
  EXPECT_EQ(plain.find(key), 1);
}

TEST(ItemList, SortedListKeepsTextOrderWithEqualTextsAfterExistingOnes) {
  SortedItemList list;
  list.insert(std::make_unique<TextItem>("pear", 0));
  list.insert(std::make_unique<TextItem>("apple", 1));
  list.append(std::make_unique<TextItem>("fig", 2));
  list.insert(std::make_unique<TextItem>("apple", 3));
  EXPECT_EQ(texts(list), (std::vector<std::string>{"apple", "apple", "fig", "pear"}));
  list.rewind();
  list.advance();
  EXPECT_EQ(static_cast<TextItem*>(list.current())->value(), 3);  // the later equal text comes second
  // Byte-wise: upper case sorts before lower case, high bytes after ASCII.
  SortedItemList bytes;
  bytes.insert(std::make_unique<TextItem>("\xe9t\xe9", 0));
  bytes.insert(std::make_unique<TextItem>("b", 1));
  bytes.insert(std::make_unique<TextItem>("B", 2));
  EXPECT_EQ(texts(bytes), (std::vector<std::string>{"B", "b", "\xe9t\xe9"}));
}

TEST(ItemList, DescendingTextsGetValuesByArrival) {
  // As a pick list fills itself: value = number of items before it.
  SortedItemList list;
  for (const char* text : {"zeta", "mu", "alpha"}) {
    int16_t value = static_cast<int16_t>(list.count());
    list.insert(std::make_unique<TextItem>(text, value));
  }
  std::vector<int> values;
  for (ListNode* node = list.front(); node != nullptr; node = node->next())
    values.push_back(static_cast<TextItem*>(node)->value());
  EXPECT_EQ(texts(list), (std::vector<std::string>{"alpha", "mu", "zeta"}));
  EXPECT_EQ(values, (std::vector<int>{2, 1, 0}));
}

TEST(ItemList, PlainNodesSortByAddress) {
  int destroyed = 0;
  SortedItemList list;
  for (int i = 0; i < 10; ++i) list.insert(std::make_unique<CountedNode>(i, &destroyed));
  const ListNode* previous = nullptr;
  for (ListNode* node = list.front(); node != nullptr; node = node->next()) {
    if (previous != nullptr) {
      EXPECT_TRUE(std::less<const void*>()(previous, node));
    }
    previous = node;
  }
  EXPECT_EQ(list.front()->compare(*list.front()), 0);
}

// A text item that counts the compares it is asked to make.
class ComparingItem : public TextItem {
 public:
  ComparingItem(std::string text, int* compares) : TextItem(std::move(text), 0), compares_(compares) {}
  int compare(const ListNode& other) const override {
    ++*compares_;
    return TextItem::compare(other);
  }

 private:
  int* compares_;
};

TEST(ItemList, SortedListLinksNodesInOrderAtTheEndWithOneCompareEach) {
  int compares = 0;
  SortedItemList list;
  for (const char* text : {"a", "b", "b", "c"}) {
    list.insert(std::make_unique<ComparingItem>(text, &compares));
  }
  EXPECT_EQ(texts(list), (std::vector<std::string>{"a", "b", "b", "c"}));
  EXPECT_EQ(compares, 3) << "each node after the first compared only with the last one";
  // One that belongs in the middle still finds its place.
  list.insert(std::make_unique<ComparingItem>("b", &compares));
  EXPECT_EQ(texts(list), (std::vector<std::string>{"a", "b", "b", "b", "c"}));
  EXPECT_EQ(static_cast<TextItem*>(list.current())->text(), "c") << "the cursor on the node after it";
}

// The model of a list: the values of its nodes in order, their texts (the
// sorted list's keys) and the cursor's index (the size: after the end).
struct ListModel {
  std::vector<int16_t> values;
  std::vector<std::string> texts;
  std::size_t cursor = 0;

  std::size_t size() const { return values.size(); }
  void linkAt(std::size_t at, int16_t value, const std::string& text) {
    values.insert(values.begin() + static_cast<std::ptrdiff_t>(at), value);
    texts.insert(texts.begin() + static_cast<std::ptrdiff_t>(at), text);
  }
};

// Byte-wise order as the store's subject index has it, written out here so
// that the model does not lean on std::string's order.
bool bytesBefore(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  });
}

// Checks the list against the model without moving its cursor: the nodes'
// values and texts in order, their number, and the cursor's node.
void expectSameAs(const ItemList& list, const ListModel& model, int step) {
  std::vector<int16_t> values;
  std::vector<std::string> nodeTexts;
  const ListNode* cursorNode = nullptr;
  for (const ListNode* node = list.front(); node != nullptr; node = node->next()) {
    if (values.size() == model.cursor) cursorNode = node;
    values.push_back(static_cast<const TextItem*>(node)->value());
    nodeTexts.push_back(static_cast<const TextItem*>(node)->text());
  }
  ASSERT_EQ(values, model.values) << "step " << step;
  ASSERT_EQ(nodeTexts, model.texts) << "step " << step;
  ASSERT_EQ(list.notEmpty(), model.size() > 0) << "step " << step;
  ASSERT_EQ(list.current(), cursorNode) << "step " << step << ": cursor at " << model.cursor;
  ASSERT_EQ(list.hasCurrent(), model.cursor < model.size()) << "step " << step;
}

enum class Keys {
  ascending,   // each new text after all the others
  descending,  // each new text before all the others
  equal,       // a few texts over and over
  mixed,       // any of those, and single bytes on both sides of 0x80
};

struct RandomRunCase {
  const char* name;
  bool sorted;
  Keys keys;
  unsigned seed;
};

void PrintTo(const RandomRunCase& c, std::ostream* os) { *os << c.name; }

class ItemListModelTest : public ::testing::TestWithParam<RandomRunCase> {};

TEST_P(ItemListModelTest, EveryOperationMatchesTheModel) {
  const RandomRunCase& run = GetParam();
  std::mt19937 rng(run.seed);
  std::unique_ptr<ItemList> owned =
      run.sorted ? std::make_unique<SortedItemList>() : std::make_unique<ItemList>();
  ItemList& list = *owned;
  ListModel model;
  int16_t nextValue = 0;
  int ascending = 0;
  int descending = 99999;
  auto newText = [&]() -> std::string {
    const unsigned kind = run.keys == Keys::mixed ? rng() % 4 : static_cast<unsigned>(run.keys);
    char text[8];
    switch (kind) {
      case 0:
        std::snprintf(text, sizeof text, "%05d", ascending++);
        return text;
      case 1:
        std::snprintf(text, sizeof text, "%05d", descending--);
        return text;
      case 2: {
        static const char* const kFew[] = {"", "b", "b", "d"};
        return kFew[rng() % 4];
      }
      default:
        return std::string(1, static_cast<char>(0x7E + rng() % 4));  // "~", DEL, 0x80, 0x81
    }
  };
  auto link = [&](bool useInsert) {
    const int16_t value = nextValue++;
    const std::string text = newText();
    if (useInsert) {
      list.insert(std::make_unique<TextItem>(text, value));
    } else {
      list.append(std::make_unique<TextItem>(text, value));
    }
    if (run.sorted) {
      // Before the first node whose text sorts after the new one; the cursor
      // stands on that node (or after the end).
      std::size_t at = 0;
      while (at < model.size() && !bytesBefore(text, model.texts[at])) ++at;
      model.linkAt(at, value, text);
      model.cursor = at + 1;
    } else if (useInsert) {
      model.linkAt(model.cursor, value, text);
      ++model.cursor;
    } else {
      const bool atEnd = model.cursor == model.size();
      model.linkAt(model.size(), value, text);
      if (atEnd) model.cursor = model.size();
    }
  };

  for (int step = 0; step < 4000; ++step) {
    // Lists grow to a few dozen nodes, then shrink (ops 10 and on link a node).
    const unsigned op = rng() % (model.size() > 40 ? 10 : 20);
    switch (op) {
      case 0:
        list.rewind();
        model.cursor = 0;
        break;
      case 1: {
        const bool moved = model.cursor < model.size();
        if (moved) ++model.cursor;
        ASSERT_EQ(list.advance(), moved && model.cursor < model.size()) << "step " << step;
        break;
      }
      case 2: {
        const bool moved = model.cursor > 0;
        if (moved) --model.cursor;
        ASSERT_EQ(list.back(), moved) << "step " << step;
        break;
      }
      case 3:
        list.toEnd();
        model.cursor = model.size();
        break;
      case 4: {
        const int n = static_cast<int>(rng() % (model.size() + 3));
        list.seek(n);
        model.cursor = std::min<std::size_t>(static_cast<std::size_t>(n), model.size());
        break;
      }
      case 5:
        ASSERT_EQ(list.count(), static_cast<int>(model.size())) << "step " << step;
        model.cursor = model.size();
        break;
      case 6: {
        // A value that is there, or one that is not.
        const int16_t key = static_cast<int16_t>(rng() % (nextValue + 2));
        const auto at = std::find(model.values.begin(), model.values.end(), key) - model.values.begin();
        ASSERT_EQ(list.find(&key), static_cast<int>(at)) << "step " << step;
        model.cursor = static_cast<std::size_t>(at);
        break;
      }
      case 7:
        if (rng() % 8 == 0) {
          list.clear();
          model = ListModel{};
        }
        break;
      case 8:
      case 9:
        // removeCurrent needs a node under the cursor.
        if (model.cursor < model.size()) {
          list.removeCurrent();
          model.values.erase(model.values.begin() + static_cast<std::ptrdiff_t>(model.cursor));
          model.texts.erase(model.texts.begin() + static_cast<std::ptrdiff_t>(model.cursor));
          if (model.cursor == model.size()) model.cursor = 0;
        }
        break;
      default:
        link(op % 2 == 0);
        break;
    }
    expectSameAs(list, model, step);
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, ItemListModelTest,
                         ::testing::Values(RandomRunCase{"Plain", false, Keys::mixed, 1},
                                           RandomRunCase{"PlainAgain", false, Keys::mixed, 2},
                                           RandomRunCase{"SortedAscending", true, Keys::ascending, 3},
                                           RandomRunCase{"SortedDescending", true, Keys::descending, 4},
                                           RandomRunCase{"SortedEqual", true, Keys::equal, 5},
                                           RandomRunCase{"SortedMixed", true, Keys::mixed, 6},
                                           RandomRunCase{"SortedMixedAgain", true, Keys::mixed, 7}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tolvar
