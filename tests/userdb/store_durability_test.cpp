// After each change the files already hold it: a copy of the four files
// taken while the store stays open, as a program killed between two
// operations would leave them, passes the check and answers as the store
// does. No file is written over before the journal, and the folder that
// holds the journal's name, are on the disk. Lookups leave the disk alone.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <set>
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

// Walks the calls of a store opened in "." and says where one of the four
// files was written before the journal that keeps its old bytes was on the
// disk: the journal's bytes synced since its last write, and its folder
// synced since it was made and its first bytes were; "" when nowhere. A
// write made with no journal at all is reported too. journals counts the
// journals made, writes the writes to the four files.
std::string writeBeforeTheJournal(const std::vector<testing::RecordedCall>& calls, int& journals,
                                  int& writes) {
  using testing::FileCall;
  const std::string journal = std::string("./") + kJournalName;
  const std::set<std::string> files = {
      std::string("./") + kVerseIndexName, std::string("./") + kNoteIndexName,
      std::string("./") + kSubjectIndexName, std::string("./") + kNoteDataName};
  bool made = false, unsynced = false, named = false;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const testing::RecordedCall& call = calls[i];
    if (call.path == journal) {
      if (call.kind == FileCall::open) {
        made = unsynced = true;
        named = false;
        ++journals;
      }
      if (call.kind == FileCall::write) unsynced = true;
      if (call.kind == FileCall::sync) unsynced = false;
      if (call.kind == FileCall::remove) made = false;
    } else if (call.path == "." && call.kind == FileCall::sync) {
      if (made && !unsynced) named = true;
    } else if (call.kind == FileCall::write && files.count(call.path) != 0) {
      ++writes;
      const char* missing = !made      ? "with no journal"
                            : unsynced ? "before the journal's sync"
                            : !named   ? "before the folder's sync"
                                       : nullptr;
      if (missing != nullptr) return "call " + std::to_string(i) + ": write " + call.path + " " + missing;
    }
  }
  return "";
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

// A power cut may come at any write: each one that writes over a file comes
// after the journal has its bytes on the disk and after the folder has the
// journal's name there, so that the change can always be undone. A change
// of its own makes a journal each; a batch one for all its changes.
TEST_F(StoreDurability, NoFileIsWrittenOverBeforeTheJournalAndItsNameAreOnTheDisk) {
  for (const bool batched : {false, true}) {
    SCOPED_TRACE(batched ? "in a batch" : "one change at a time");
    // An empty database, opened through the recording file system so that
    // it knows the four files' handles; the calls are recorded from the
    // first change on.
    store.closeStore();
    for (const char* name : {kVerseIndexName, kNoteIndexName, kSubjectIndexName, kNoteDataName})
      ASSERT_EQ(::unlink(name), 0) << name;
    testing::FaultyFileSystem fs;
    fs.realSync = false;
    {
      ScopedFileSystem installed(fs);
      ASSERT_TRUE(store.openStore("."));
      fs.recordCalls = true;
      std::optional<NoteStore::SyncBatch> batch;
      if (batched) batch.emplace(store);
      expectEachChangeOnDisk();
    }
    int journals = 0, writes = 0;
    EXPECT_EQ(writeBeforeTheJournal(fs.recorded, journals, writes), "");
    EXPECT_GT(writes, 100);
    if (batched) {
      EXPECT_EQ(journals, 1);
    } else {
      EXPECT_GT(journals, 70);
    }
    EXPECT_TRUE(messages.messages.empty());
  }
}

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
  // the journal once before any of them, the folder once after the journal
  // (its name) and once the journal is deleted.
  EXPECT_TRUE(store.attachBySubject(sampleVerse(2), "Grace"));
  EXPECT_EQ(fs.syncs, 6);
}

}  // namespace
}  // namespace tolvar
