// The note lists of the Data menu made from the store's answers: their items
// in the order the store gives, the "Building Menu" meter over fifty items,
// and the chosen item found again by its value.
#include "notes/attachment_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/notice.h"
#include "search/verse_item.h"
#include "tests/fixtures/fixtures.h"
#include "userdb/note_store.h"

namespace tolvar {
namespace {

using testing::RecordingNotice;
using testing::TempFolder;

std::vector<std::string> texts(PickList& list) {
  std::vector<std::string> all;
  for (const ListNode* node = list.items().front(); node; node = node->next())
    all.push_back(static_cast<const TextItem*>(node)->text());
  return all;
}

class AttachmentListTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(store.openStore(".")); }
  TempFolder folder;
  RecordingNotice messages;
  ScopedNotice scoped{messages};
  NoteStore store;
};

TEST_F(AttachmentListTest, TheMeterShowsOverFiftyItems) {
  ASSERT_EQ(store.storeNote("Many", "x"), StoreResult::stored);
  for (int v = 1; v <= 60; ++v)
    ASSERT_TRUE(store.attachBySubject(VerseRef{19, 119, std::uint8_t(v)}, "Many"));
  ASSERT_EQ(store.countVersesOfNote("Many"), 60);
  PickList list(kPickListCentre, kPickListCentre, ItemOrder::asInserted);
  fillAttachmentList(list, store.versesOfNote("Many"));
  EXPECT_EQ(list.items().count(), 60);
  EXPECT_EQ(messages.captions, std::vector<std::string>{"Building Menu"});
  EXPECT_EQ(messages.opens, 1);
  EXPECT_EQ(messages.closes, 1);
  // Set when the items still to add are a multiple of 8: 56, 48, ..., 8.
  EXPECT_EQ(messages.percents, (std::vector<int>{6, 20, 33, 46, 60, 73, 86}));

  ASSERT_EQ(store.storeNote("Few", "y"), StoreResult::stored);
  ASSERT_TRUE(store.attachBySubject(VerseRef{19, 119, 3}, "Few"));
  EXPECT_EQ(store.countNotesAtVerse(VerseRef{19, 119, 3}), 2);
  PickList notes(kPickListCentre, kPickListCentre, ItemOrder::asInserted);
  fillAttachmentList(notes, store.notesAtVerse(VerseRef{19, 119, 3}));
  EXPECT_EQ(notes.items().count(), 2);
  EXPECT_EQ(messages.opens, 1);
  EXPECT_TRUE(messages.messages.empty());
}

// The items stand in the order the store gives (a sorted list sorts them,
// but each keeps its place in that order as its value), and the value the
// pick list returns finds the item that was shown.
TEST_F(AttachmentListTest, ItemsKeepTheStoresOrderAsTheirValues) {
  for (const char* s : {"Grace", "Abide", "Zeal"}) {
    ASSERT_EQ(store.storeNote(s, s), StoreResult::stored);
    ASSERT_TRUE(store.attachBySubject(VerseRef{43, 3, 16}, s));
  }
  const std::vector<std::string> subjects = store.notesAtVerse(VerseRef{43, 3, 16});
  ASSERT_EQ(subjects, (std::vector<std::string>{"Zeal", "Abide", "Grace"}));
  PickList list(kPickListCentre, kPickListCentre, ItemOrder::sorted);
  fillAttachmentList(list, subjects);
  EXPECT_EQ(texts(list), (std::vector<std::string>{"Abide", "Grace", "Zeal"}));
  for (int value = 0; value < 3; ++value) {
    const TextItem* item = itemWithValue(list, value);
    ASSERT_NE(item, nullptr) << value;
    EXPECT_EQ(item->text(), subjects[value]);
  }
  EXPECT_EQ(itemWithValue(list, 3), nullptr);
  EXPECT_EQ(itemWithValue(list, -1), nullptr);

  const std::vector<VerseRef> verses{{1, 1, 1}, {43, 3, 16}, {66, 22, 21}};
  PickList places(kPickListCentre, kPickListCentre, ItemOrder::sorted);
  fillAttachmentList(places, verses);
  EXPECT_EQ(texts(places), (std::vector<std::string>{"Genesis 1:1 ", "John 3:16 ", "Revelation 22:21 "}));
  const auto* item = dynamic_cast<const VerseItem*>(itemWithValue(places, 2));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->verse(), (VerseRef{66, 22, 21}));
  EXPECT_TRUE(messages.captions.empty());
}

TEST_F(AttachmentListTest, NothingToListAddsNothing) {
  PickList list(kPickListCentre, kPickListCentre, ItemOrder::sorted);
  fillAttachmentList(list, std::vector<std::string>{});
  fillAttachmentList(list, std::vector<VerseRef>{});
  EXPECT_FALSE(list.items().notEmpty());
  EXPECT_EQ(messages.opens, 0);
}

}  // namespace
}  // namespace tolvar
