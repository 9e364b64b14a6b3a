// VerseItem: its reference text and its order by verse.
#include "search/verse_item.h"

#include <string>

namespace tolvar {

VerseItem::VerseItem(const VerseRef& verse)
    : TextItem(std::string(formatReference(verse, ReferenceForm::full)), 0), verse_(verse) {}

int VerseItem::compare(const ListNode& other) const {
  const auto* item = dynamic_cast<const VerseItem*>(&other);
  if (item == nullptr) return TextItem::compare(other);
  if (equal(item->verse_, verse_)) return 0;
  return less(item->verse_, verse_) ? -1 : 1;
}

}  // namespace tolvar
