// Tests of the linked list with a cursor: cursor moves, removal at the ends,
// plain and sorted insertion, text items.
#include "ui/item_list.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tolvar
