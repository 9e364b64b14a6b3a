// After each change the files already hold it: a copy of the four files
// taken while the store stays open, as a program killed between two
// operations would leave them, passes the check and answers as the store
// does. Lookups leave the disk alone.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/fixtures/fixtures.h"
#include "tests/userdb/database_files.h"
#include "userdb/note_store.h"

namespace tolvar {
namespace {

using testing::RecordingNotice;
using testing::sampleVerse;
using testing::TempFolder;

const char* const subjectsUsed[] = {"Grace", "Faith", "Hope"};

// Everything the store holds for the subjects and verses these tests use.
std::string contents(NoteStore& store) {
  std::string all;
  auto add = [&](std::string_view part) { all.append(part); };
  for (const std::string& subject : store.subjects()) {
    add("[");
    add(subject);
    add("]");
  }
  for (const char* s : subjectsUsed) {
    std::string subject = s, text;
    add("\n");
    add(s);
    add(store.loadNote(subject, text) ? ": " : " -");
    add(text);
    add(" @");
    for (const VerseRef& v : store.versesOfNote(s)) {
      add(" ");
      add(std::to_string(v.verse));
    }
  }
  for (int i = 0; i < 80; ++i) {
    const std::vector<std::string> notes = store.notesAtVerse(sampleVerse(i));
    if (!notes.empty()) {
      add("\n");
      add(std::to_string(i));
      add(":");
    }
    for (const std::string& subject : notes) {
      add(" ");
      add(subject);
    }
  }
  return all;
}

// What a copy of the files in "copy" shows, or why it cannot be read.
std::string copied() {
  testing::writeDatabase(testing::readDatabase("."), "copy");
  NoteStore copy;
  if (!copy.openStore("copy", HeapAccess::readOnly)) return "the copy does not open";
  std::string file, problem;
  if (!copy.checkFiles(file, problem)) return "the copy is damaged: " + file + ": " + problem;
  return contents(copy);
}

class StoreDurability : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::mkdir("copy", 0755), 0);
    ASSERT_TRUE(store.openStore("."));
  }

  // Runs each change and compares the copy with the store after it.
  void expectEachChangeOnDisk() {
    std::vector<std::pair<std::string, std::function<bool()>>> changes{
        {"a new note", [&] { return store.storeNote("Grace", "first") == StoreResult::stored; }},
        {"a note with no verse", [&] { return store.storeNote("Hope", "") == StoreResult::stored; }},
        {"a long text",
         [&] { return store.storeNote("Grace", std::string(3000, 'x')) == StoreResult::stored; }},
    };
    for (int i = 0; i < 70; ++i) {
      changes.emplace_back("attach " + std::to_string(i),
                           [&, i] { return store.attachBySubject(sampleVerse(i), "Grace"); });
    }
    changes.emplace_back("another note",
                         [&] { return store.storeNote("Faith", "by hearing") == StoreResult::stored; });
    changes.emplace_back("attach it", [&] { return store.attachBySubject(sampleVerse(5), "Faith"); });
    for (int i = 69; i >= 0; i -= 3) {
      changes.emplace_back("detach " + std::to_string(i),
                           [&, i] { return store.detachVerse(sampleVerse(i), "Grace"); });
    }
    changes.emplace_back("a shorter text",
                         [&] { return store.storeNote("Grace", "last") == StoreResult::stored; });
    changes.emplace_back("delete a note", [&] { return store.detachVerse(sampleVerse(5), "Faith"); });
    for (const auto& [name, change] : changes) {
      ASSERT_TRUE(change()) << name;
      ASSERT_EQ(copied(), contents(store)) << "after " << name;
    }
  }

  TempFolder folder;
  RecordingNotice messages;
  ScopedNotice scoped{messages};
  NoteStore store;
};

TEST_F(StoreDurability, EachChangeIsInTheFilesWhenItReturns) {
  expectEachChangeOnDisk();
  EXPECT_TRUE(messages.messages.empty());
}

// A batch holds back only the syncs: the bytes reach the files all the same.
TEST_F(StoreDurability, AlsoInABatch) {
  NoteStore::SyncBatch batch(store);
  expectEachChangeOnDisk();
  EXPECT_TRUE(messages.messages.empty());
}

// Only a change goes to the disk: a lookup writes and syncs nothing.
TEST_F(StoreDurability, ReadingLeavesTheDiskAlone) {
  ASSERT_EQ(store.storeNote("Grace", "favour"), StoreResult::stored);
  ASSERT_TRUE(store.attachBySubject(sampleVerse(1), "Grace"));
  testing::FaultyFileSystem fs;
  ScopedFileSystem installed(fs);
  std::string subject = "Grace", text;
  EXPECT_TRUE(store.loadNote(subject, text));
  EXPECT_EQ(store.subjects().size(), 1u);
  EXPECT_EQ(store.countNotesAtVerse(sampleVerse(1)), 1);
  EXPECT_EQ(store.notesAtVerse(sampleVerse(1)), std::vector<std::string>{"Grace"});
  EXPECT_EQ(store.countVersesOfNote("Grace"), 1);
  EXPECT_EQ(store.versesOfNote("Grace"), std::vector<VerseRef>{sampleVerse(1)});
  EXPECT_FALSE(store.attachBySubject(sampleVerse(1), "Grace"));
  EXPECT_FALSE(store.detachVerse(sampleVerse(2), "Grace"));
  EXPECT_EQ(fs.writes, 0);
  EXPECT_EQ(fs.syncs, 0);
  // A change is synced: each file it wrote once (an attachment writes both
  // verse indexes and the note's count in tolvar.dat, not the subjects),
  // the journal once before any of them, and the folder once the journal is
  // deleted.
  EXPECT_TRUE(store.attachBySubject(sampleVerse(2), "Grace"));
  EXPECT_EQ(fs.syncs, 5);
}

}  // namespace
}  // namespace tolvar
