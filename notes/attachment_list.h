// The note lists of the Data menu as pick-list items: the notes of a verse
// (their subjects) and the verses of a note, made from what the note store
// answers, with the "Building Menu" meter over long lists; and the item the
// user chose in such a list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/verse_ref.h"
#include "ui/item_list.h"
#include "ui/pick_list.h"

namespace tolvar {

constexpr char kAttachmentMeterCaption[] = "Building Menu";
// A list of attachments longer than this shows the progress meter.
constexpr std::size_t kAttachmentMeterThreshold = 50;
// The meter is set when the items still to add are a multiple of this.
constexpr std::size_t kAttachmentMeterStep = 8;

// Adds the subjects (the notes of a verse, most recently attached first) as
// text items, or the verses (the verses of a note) as verse items, in the
// order given, as one batch; an item's value is its place in that order.
// Over kAttachmentMeterThreshold items the meter shows how far it got.
void fillAttachmentList(PickList& list, const std::vector<std::string>& subjects);
void fillAttachmentList(PickList& list, const std::vector<VerseRef>& verses);

// The item of the list whose value is value, or null when there is none.
const TextItem* itemWithValue(PickList& list, int value);

}  // namespace tolvar
