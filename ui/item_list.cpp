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
  beforeCursor_ = nullptr;
}

bool ItemList::advance() {
  if (cursor_ == nullptr) return false;
  beforeCursor_ = cursor_;
  cursor_ = cursor_->next_.get();
  return cursor_ != nullptr;
}

void ItemList::toEnd() {
  cursor_ = nullptr;
  beforeCursor_ = last_;
}

bool ItemList::back() {
  if (cursor_ == first_.get()) return false;
  // The node before the cursor becomes the cursor node; the one before that
  // is found by a walk from the start.
  ListNode* target = beforeCursor_;
  ListNode* before = nullptr;
  for (ListNode* node = first_.get(); node != target; node = node->next_.get()) before = node;
  cursor_ = target;
  beforeCursor_ = before;
  return true;
}

void ItemList::removeCurrent() {
  if (cursor_ == nullptr) return;
  std::unique_ptr<ListNode>& link = cursorLink();
  std::unique_ptr<ListNode> removed = std::move(link);
  link = std::move(removed->next_);
  --count_;
  removed.reset();
  if (link == nullptr) {
    // The removed node was the last: the node before it is the new last.
    last_ = beforeCursor_;
    rewind();
    return;
  }
  cursor_ = link.get();
}

void ItemList::clear() {
  // ListNode's destructor unlinks the chain one node at a time.
  first_.reset();
  cursor_ = nullptr;
  beforeCursor_ = nullptr;
  last_ = nullptr;
  count_ = 0;
}

void ItemList::seek(int n) {
  rewind();
  for (int i = 0; i < n; ++i) advance();
}

int ItemList::count() {
  toEnd();
  return count_;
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
  std::unique_ptr<ListNode>& link = cursorLink();
  raw->next_ = std::move(link);
  link = std::move(node);
  beforeCursor_ = raw;
  if (raw->next_ == nullptr) last_ = raw;
  ++count_;
}

void ItemList::append(std::unique_ptr<ListNode> node) {
  if (!node) return;
  ListNode* raw = node.get();
  (last_ != nullptr ? last_->next_ : first_) = std::move(node);
  // A cursor after the end keeps standing after the end, now after this node.
  if (cursor_ == nullptr) beforeCursor_ = raw;
  last_ = raw;
  ++count_;
}

void ItemList::insert(std::unique_ptr<ListNode> node) {
  if (!node) return;
  linkBeforeCursor(std::move(node));
}

void SortedItemList::append(std::unique_ptr<ListNode> node) { insert(std::move(node)); }

void SortedItemList::insert(std::unique_ptr<ListNode> node) {
  if (!node) return;
  if (last() != nullptr && last()->compare(*node) >= 0) {
    toEnd();
  } else {
    rewind();
    while (hasCurrent() && current()->compare(*node) >= 0) advance();
  }
  linkBeforeCursor(std::move(node));
}

}  // namespace tolvar
