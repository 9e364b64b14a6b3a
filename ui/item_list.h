// The program's one container: a singly linked list of polymorphic nodes with
// a built-in cursor. The search lists, the hit histories and the pick lists are
// all ItemLists of their own node classes. A list owns its nodes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace tolvar {

class ItemList;

// Base of every node class. A node answers `matches` for `ItemList::find` and
// `compare` for sorted insertion; its destructor releases what it owns.
class ListNode {
 public:
  ListNode() = default;
  ListNode(const ListNode&) = delete;
  ListNode& operator=(const ListNode&) = delete;
  // Releases what the node owns (nothing in the base class).
  virtual ~ListNode();

  // Whether the node answers to `key`. The plain node answers by identity:
  // the key is the node itself.
  virtual bool matches(const void* key) const;

  // The order of sorted lists: -1, 0 or 1. The plain node compares by
  // address: -1 when `other` lies at a lower address than this node.
  virtual int compare(const ListNode& other) const;

  // The following node, or null for the last one.
  ListNode* next() const { return next_.get(); }

 private:
  friend class ItemList;
  std::unique_ptr<ListNode> next_;
};

// A node with a text (owned copy) and a number that identifies the item to
// the list's user.
class TextItem : public ListNode {
 public:
  TextItem(std::string text, int16_t value) : text_(std::move(text)), value_(value) {}

  const std::string& text() const { return text_; }
  int16_t value() const { return value_; }
  void setValue(int16_t value) { value_ = value; }

  // The key points to an int16_t; true when it equals the value.
  bool matches(const void* key) const override;
  // The reversed sign of the byte-wise text comparison: -1 when this item's
  // text sorts after the other's, 1 when before, 0 when equal. Comparing a
  // TextItem with a node that is not a TextItem falls back to the address order.
  int compare(const ListNode& other) const override;

 protected:
  std::string text_;
  int16_t value_;
};

// The list with its cursor. The cursor stands on a node or after the last one.
// `append` and `insert` are virtual: the plain list links at the end or in
// front of the cursor, the sorted list (SortedItemList) links in order.
class ItemList {
 public:
  ItemList() = default;
  ItemList(const ItemList&) = delete;
  ItemList& operator=(const ItemList&) = delete;
  // Deletes every node.
  virtual ~ItemList();

  // Cursor on the first node (after the end when the list is empty).
  void rewind();
  // Moves the cursor one node on. False, without moving, when the cursor
  // already stands after the last node; otherwise true when it now stands on a node.
  bool advance();
  // Whether the cursor stands on a node.
  bool hasCurrent() const { return cursor_ != nullptr; }
  // The node under the cursor, or null after the end.
  ListNode* current() const { return cursor_; }
  // Cursor after the last node (without a walk).
  void toEnd();
  // Moves the cursor to the node before it (from after the end: to the last
  // node). False, without moving, when it stands on the first node or the list is empty.
  bool back();
  // Unlinks and deletes the node under the cursor (there must be one). The
  // cursor goes to the following node, or back to the first node when the
  // removed node was the last one.
  void removeCurrent();
  // Deletes every node; the cursor stands at the (empty) start.
  void clear();
  // Rewinds, then advances n times.
  void seek(int n);
  // Whether the list has a node.
  bool notEmpty() const { return first_ != nullptr; }
  // The number of nodes (kept as nodes are linked and unlinked, so it costs
  // no walk); leaves the cursor after the last node.
  int count();
  // Rewinds and walks the nodes asking `matches` (key): the 0-based index
  // of the first match with the cursor on it, or the number of nodes with
  // the cursor after the end when none matches.
  int find(const void* key);

  // Plain list: links the node at the end; the cursor does not move.
  virtual void append(std::unique_ptr<ListNode> node);
  // Plain list: links the node just before the cursor; the cursor stays on
  // the node it was on (after the end, the node becomes the last one).
  virtual void insert(std::unique_ptr<ListNode> node);

  // Read-only walk that leaves the cursor alone: first node, then ListNode::next().
  ListNode* front() const { return first_.get(); }

 protected:
  // Links `node` in front of the cursor; the cursor stays on its node.
  void linkBeforeCursor(std::unique_ptr<ListNode> node);
  // The last node, or null when the list is empty.
  ListNode* last() const { return last_; }

 private:
  // The link that holds the cursor node (null after the end): first_ or the
  // next_ of the node before the cursor.
  std::unique_ptr<ListNode>& cursorLink() { return beforeCursor_ ? beforeCursor_->next_ : first_; }

  std::unique_ptr<ListNode> first_;
  ListNode* cursor_ = nullptr;
  // The node before the cursor: null when the cursor stands on the first
  // node or the list is empty; the last node when the cursor stands after
  // the end of a list that has nodes.
  ListNode* beforeCursor_ = nullptr;
  ListNode* last_ = nullptr;
  int count_ = 0;
};

// A list that keeps its nodes in the order of ListNode::compare: both
// `append` and `insert` rewind, advance while the cursor node's compare of the
// new node is 0 or more, and link the new node there. Nodes equal to existing
// ones go after them. A node that the last node's compare puts at or after it
// is linked at the end at once, with the cursor after the end, as the walk
// would leave it: the list is in order, so every node before the last
// compares the same way. (That holds while the nodes' compare is one
// consistent order, as it is among the nodes of one class; a list that mixes
// classes whose compare falls back to another order has no such order.) So
// nodes that arrive in order, such as the store's subjects, cost no walk.
class SortedItemList : public ItemList {
 public:
  void append(std::unique_ptr<ListNode> node) override;
  void insert(std::unique_ptr<ListNode> node) override;
};

}  // namespace tolvar
