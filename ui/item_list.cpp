// The linked list with a cursor and its plain node and text item classes.
#include "ui/item_list.h"

#include <functional>

namespace tolvar {

ListNode::~ListNode() {
  // Unlink the rest of the chain one node at a time so that a long list is
  // not torn down by a deep recursion of destructors.
  std::unique_ptr<ListNode> rest = std::move(next_);
  while (rest) {
    std::unique_ptr<ListNode> after = std::move(rest->next_);
    rest.reset();
    rest = std::move(after);
  }
}

bool ListNode::matches(const void* key) const { return key == static_cast<const void*>(this); }

int ListNode::compare(const ListNode& other) const {
  const void* mine = this;
  const void* theirs = &other;
  if (theirs == mine) return 0;
  return std::less<const void*>()(theirs, mine) ? -1 : 1;
}

bool TextItem::matches(const void* key) const {
  return key != nullptr && *static_cast<const int16_t*>(key) == value_;
}

int TextItem::compare(const ListNode& other) const {
  const auto* item = dynamic_cast<const TextItem*>(&other);
  if (item == nullptr) return ListNode::compare(other);
  // std::string compares as unsigned bytes (char_traits<char>::compare uses memcmp semantics).
  int order = text_.compare(item->text_);
  if (order > 0) return -1;
  if (order < 0) return 1;
  return 0;
}

ItemList::~ItemList() { clear(); }

void ItemList::rewind() {
  cursor_ = first_.get();
  cursorLink_ = &first_;
}

bool ItemList::advance() {
  if (cursor_ == nullptr) return false;
  cursorLink_ = &cursor_->next_;
  cursor_ = cursor_->next_.get();
  return cursor_ != nullptr;
}

void ItemList::toEnd() {
  while (advance()) {
  }
}

bool ItemList::back() {
  if (cursor_ == first_.get()) return false;
  ListNode* target = nullptr;
  std::unique_ptr<ListNode>* link = &first_;
  // Walk to the node whose next_ holds the cursor (null when after the end).
  for (ListNode* node = first_.get(); node != nullptr; node = node->next_.get()) {
    if (node->next_.get() == cursor_) {
      target = node;
      break;
    }
    link = &node->next_;
  }
  if (target == nullptr) return false;
  cursor_ = target;
  cursorLink_ = link;
  return true;
}

void ItemList::removeCurrent() {
  if (cursor_ == nullptr) return;
  std::unique_ptr<ListNode> removed = std::move(*cursorLink_);
  *cursorLink_ = std::move(removed->next_);
  if (*cursorLink_ == nullptr) {
    // The removed node was the last: the link that held it is the new tail.
    tailLink_ = cursorLink_;
    removed.reset();
    rewind();
    return;
  }
  cursor_ = cursorLink_->get();
  removed.reset();
}

void ItemList::clear() {
  rewind();
  while (hasCurrent()) removeCurrent();
  first_.reset();
  cursor_ = nullptr;
  cursorLink_ = &first_;
  tailLink_ = &first_;
}

void ItemList::seek(int n) {
  rewind();
  for (int i = 0; i < n; ++i) advance();
}

int ItemList::count() {
  int n = 0;
  rewind();
  while (hasCurrent()) {
    ++n;
    advance();
  }
  return n;
}

int ItemList::find(const void* key) {
  int index = 0;
  rewind();
  while (hasCurrent()) {
    if (cursor_->matches(key)) return index;
    ++index;
    advance();
  }
  return index;
}

void ItemList::linkBeforeCursor(std::unique_ptr<ListNode> node) {
  ListNode* raw = node.get();
  raw->next_ = std::move(*cursorLink_);
  *cursorLink_ = std::move(node);
  cursorLink_ = &raw->next_;
  if (raw->next_ == nullptr) tailLink_ = &raw->next_;
}

void ItemList::append(std::unique_ptr<ListNode> node) {
  if (!node) return;
  ListNode* raw = node.get();
  bool cursorAtEnd = cursor_ == nullptr;
  *tailLink_ = std::move(node);
  tailLink_ = &raw->next_;
  // A cursor after the end keeps standing after the end: its link moves on.
  if (cursorAtEnd) cursorLink_ = tailLink_;
}

void ItemList::insert(std::unique_ptr<ListNode> node) {
  if (!node) return;
  linkBeforeCursor(std::move(node));
}

void SortedItemList::append(std::unique_ptr<ListNode> node) { insert(std::move(node)); }

void SortedItemList::insert(std::unique_ptr<ListNode> node) {
  if (!node) return;
  rewind();
  while (hasCurrent() && current()->compare(*node) >= 0) advance();
  linkBeforeCursor(std::move(node));
}

}  // namespace tolvar
