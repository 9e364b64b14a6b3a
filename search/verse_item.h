// VerseItem: a pick-list item that stands for a verse. Its text is the
// verse's reference with book and chapter ("John 3:16 "), and a sorted pick
// list keeps VerseItems in the order of their verses. It lives here, where
// both the verse references and the pick lists are known, so that the ui
// stays free of Bible types.
#pragma once

#include "core/verse_ref.h"
#include "ui/item_list.h"

namespace tolvar {

class VerseItem : public TextItem {
 public:
  // The item for `verse`: its text formatReference(verse, ReferenceForm::full), its
  // value 0 (PickList::addNode gives it the number of items before it).
  explicit VerseItem(const VerseRef& verse);

  const VerseRef& verse() const { return verse_; }

  // 0 when the other is a VerseItem of the same verse, -1 when its verse
  // comes before this one's, 1 otherwise; so a SortedItemList holds
  // VerseItems in ascending verse order, an equal one after those already
  // there. A node that is not a VerseItem is compared as TextItem::compare does.
  int compare(const ListNode& other) const override;

 private:
  VerseRef verse_;
};

}  // namespace tolvar
