// The note lists' items and the meter that shows how far a long list got.
#include "notes/attachment_list.h"

#include <memory>

#include "core/notice.h"
#include "search/verse_item.h"

namespace tolvar {

namespace {

// Makes one item for each of values with make, opening the meter over a
// long list and setting it whenever the items still to add are a multiple
// of the step, then hands them to the list as one batch: a sorted list takes
// a batch in any order without walking itself for each item.
template <typename Value, typename Make>
void fillWithMeter(PickList& list, const std::vector<Value>& values, Make make) {
  if (values.empty()) return;
  const std::size_t count = values.size();
  std::vector<std::unique_ptr<TextItem>> items;
  items.reserve(count);
  items.push_back(make(values[0]));
  const bool meter = count > kAttachmentMeterThreshold;
  if (meter) notice().progressOpen(kAttachmentMeterCaption);
  for (std::size_t added = 1; added < count; ++added) {
    if (meter && (count - added) % kAttachmentMeterStep == 0)
      notice().progressSet(static_cast<int>(added * 100 / count));
    items.push_back(make(values[added]));
  }
  list.addNodes(std::move(items));
  if (meter) notice().progressClose();
}

}  // namespace

void fillAttachmentList(PickList& list, const std::vector<std::string>& subjects) {
  fillWithMeter(list, subjects,
                [](const std::string& subject) { return std::make_unique<TextItem>(subject, 0); });
}

void fillAttachmentList(PickList& list, const std::vector<VerseRef>& verses) {
  fillWithMeter(list, verses, [](const VerseRef& verse) { return std::make_unique<VerseItem>(verse); });
}

const TextItem* itemWithValue(PickList& list, int value) {
  const auto key = static_cast<std::int16_t>(value);
  if (value < 0 || key != value) return nullptr;
  (void)list.items().find(&key);  // the cursor tells whether it found one
  if (!list.items().hasCurrent()) return nullptr;
  return dynamic_cast<const TextItem*>(list.items().current());
}

}  // namespace tolvar
