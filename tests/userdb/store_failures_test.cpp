// The note store when the system fails it: every write of a change made to
// fail in turn (plainly, after a short write, and as a full disk), the syncs,
// reads, seeks, closes and the journal's deletion too, each step of the
// sync of the journal's folder, and the closes when the store closes. The change is reported as failed with
// one message; the store keeps its files, locked, and puts them back as before the change; once the fault is
// gone it comes back, and the change can be made again.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/fixtures/fixtures.h"
#include "tests/userdb/database_files.h"
#include "userdb/note_store.h"

namespace tolvar {
namespace {

using testing::DatabaseBytes;
using testing::readDatabase;
using testing::RecordingNotice;
using testing::TempFolder;
using testing::writeDatabase;

constexpr VerseRef john3_16{43, 3, 16};
constexpr VerseRef romans3_24{45, 3, 24};
constexpr VerseRef hebrews11_1{58, 11, 1};

std::string savedMessage(int error) {
  return std::string("The notes could not be saved: ") + std::strerror(error);
}

// The faulty file system, counting the calls that it made fail.
struct CountingFaults : testing::FaultyFileSystem {
  CountingFaults() { realSync = false; }
  long read(FileHandle handle, void* destination, std::size_t count) override {
    return counted(FaultyFileSystem::read(handle, destination, count));
  }
  long write(FileHandle handle, const void* source, std::size_t count) override {
    return counted(FaultyFileSystem::write(handle, source, count));
  }
  std::int64_t seek(FileHandle handle, std::int64_t offset, SeekOrigin origin) override {
    return counted(FaultyFileSystem::seek(handle, offset, origin));
  }
  bool sync(FileHandle handle) override { return counted(FaultyFileSystem::sync(handle) ? 0 : -1) == 0; }
  bool close(FileHandle handle) override { return counted(FaultyFileSystem::close(handle) ? 0 : -1) == 0; }
  bool remove(const std::string& path) override {
    return counted(FaultyFileSystem::remove(path) ? 0 : -1) == 0;
  }
  template <typename T>
  T counted(T result) {
    if (result < 0) ++failed;
    return result;
  }
  // Every call that could have changed a file, failed or not.
  int changingCalls() const { return writes + syncs + failed; }
  int failed = 0;
};

// One attempt at a change: the database put back as it was, its messages
// recorded, the faulty file system installed and the store opened.
struct Attempt {
  explicit Attempt(const DatabaseBytes& base) {
    writeDatabase(base);
    opened = store.openStore(".");
  }
  RecordingNotice notices;
  ScopedNotice scoped{notices};
  CountingFaults fs;
  ScopedFileSystem installed{fs};
  NoteStore store;
  bool opened = false;
};

// A fault: which calls fail, from the k-th on, and the errno they give.
struct Fault {
  const char* name;
  void (*arm)(CountingFaults& fs, int k);
  int error;
};

const Fault faults[] = {
    {"write", [](CountingFaults& fs, int k) { fs.failWritesAfter = fs.writes + k; }, EIO},
    {"write after a short one",
     [](CountingFaults& fs, int k) {
       fs.shortWrite = 100;
       fs.failWritesAfter = fs.writes + k;
     },
     EIO},
    {"write to a full disk",
     [](CountingFaults& fs, int k) {
       fs.failWritesAfter = fs.writes + k;
       fs.writeError = ENOSPC;
     },
     ENOSPC},
    {"sync", [](CountingFaults& fs, int k) { fs.failSyncsAfter = fs.syncs + k; }, EIO},
    {"read", [](CountingFaults& fs, int k) { fs.failReadsAfter = fs.reads + k; }, EIO},
    {"seek", [](CountingFaults& fs, int k) { fs.failSeeksAfter = fs.seeks + k; }, EIO},
    {"close", [](CountingFaults& fs, int k) { fs.failClosesAfter = fs.closes + k; }, EIO},
    {"remove", [](CountingFaults& fs, int k) { fs.failRemovesAfter = fs.removes + k; }, EIO},
};

// A change and whether it reported success.
struct Change {
  const char* name;
  std::function<bool(NoteStore&)> run;
};

const std::vector<Change>& changes() {
  static const std::vector<Change> all{
      {"store a new note",
       [](NoteStore& s) { return s.storeNote("Added", std::string(1500, 'a')) == StoreResult::stored; }},
      {"replace a text", [](NoteStore& s) { return s.storeNote("Grace", "favour") == StoreResult::stored; }},
      {"attach", [](NoteStore& s) { return s.attachBySubject(hebrews11_1, "Grace"); }},
      {"detach", [](NoteStore& s) { return s.detachVerse(romans3_24, "Grace"); }},
      {"detach the last verse", [](NoteStore& s) { return s.detachVerse(hebrews11_1, "Faith"); }},
  };
  return all;
}

class StoreFailures : public ::testing::Test {
 protected:
  void SetUp() override {
    ScopedNotice scoped(messages);
    {
      NoteStore store;
      ASSERT_TRUE(store.openStore("."));
      ASSERT_EQ(store.storeNote("Grace", std::string(2500, 'g')), StoreResult::stored);
      ASSERT_TRUE(store.attachBySubject(john3_16, "Grace"));
      ASSERT_TRUE(store.attachBySubject(romans3_24, "Grace"));
      ASSERT_EQ(store.storeNote("Faith", "by hearing"), StoreResult::stored);
      ASSERT_TRUE(store.attachBySubject(hebrews11_1, "Faith"));
    }
    base = readDatabase();
    ASSERT_TRUE(messages.messages.empty());
  }

  // What the store answers as the fixture made it.
  testing::Answers answersBefore() {
    NoteStore store;
    EXPECT_TRUE(store.openStore("."));
    return testing::answersOf(store);
  }
  // What the store answers once the change is made on the fixture's files.
  testing::Answers answersAfter(const Change& change) {
    writeDatabase(base);
    NoteStore store;
    EXPECT_TRUE(store.openStore("."));
    EXPECT_TRUE(change.run(store)) << change.name;
    return testing::answersOf(store);
  }

  TempFolder folder;
  RecordingNotice messages;
  DatabaseBytes base;
};

// The faults are gone: every call succeeds from now on.
void disarm(CountingFaults& fs) {
  fs.failOpensAfter = fs.failReadsAfter = fs.failWritesAfter = fs.failSeeksAfter = -1;
  fs.failTruncatesAfter = fs.failClosesAfter = fs.failRemovesAfter = fs.failSyncsAfter = -1;
  fs.shortWrite = 0;
}

// What must hold once a change has failed: the store is failed but keeps
// its files open and locked, so that no other store can take them; once the
// fault is gone, the next operation brings it back with the database as it
// was before the change (or after it, when only the journal's deletion
// failed to reach the disk), without another message, and the change can be
// made again.
std::string afterFailure(NoteStore& store, CountingFaults& fs, const RecordingNotice& messages,
                         const Change& change, const testing::Answers& before,
                         const testing::Answers& after) {
  if (store.state() != StoreState::failed) return "the store is not failed";
  if (!store.holdsFailedFiles()) return "the store let go of its files";
  disarm(fs);
  {
    RecordingNotice otherNotices;
    ScopedNotice scoped(otherNotices);
    NoteStore other;
    if (other.openStore(".") || other.state() != StoreState::inUse) return "another store took the files";
  }
  if (!store.recover()) return "the store did not come back";
  // As after the change only when the journal had gone already (the folder's
  // sync after its deletion failed).
  const testing::Answers found = testing::answersOf(store);
  if (found != before && found != after) return "neither as before nor as after the change";
  if (messages.messages.size() != 1) return "more messages came";
  if (found == before && !change.run(store)) return "the change could not be made again";
  if (testing::answersOf(store) != after) return "the change made again is not the change";
  store.closeStore();
  if (messages.messages.size() != 1) return "more messages came";
  return "";
}

// Opened afresh, the database reads as after the change and no journal is
// left.
std::string afterReopening(const testing::Answers& after) {
  PosixFileSystem sound;
  ScopedFileSystem installed(sound);
  RecordingNotice notices;
  ScopedNotice scoped(notices);
  NoteStore store;
  if (!store.openStore(".")) return "refused: " + (notices.messages.empty() ? "" : notices.messages[0]);
  if (std::filesystem::exists(kJournalName)) return "the journal is still there";
  if (testing::answersOf(store) != after) return "not as after the change";
  return "";
}

TEST_F(StoreFailures, EachCallOfAChangeMayFail) {
  const testing::Answers before = answersBefore();
  for (const Change& change : changes()) {
    const testing::Answers after = answersAfter(change);
    for (const Fault& fault : faults) {
      int k = 0;
      for (;; ++k) {
        const std::string where =
            std::string(change.name) + ", " + fault.name + " " + std::to_string(k) + ": ";
        Attempt attempt(base);
        ASSERT_TRUE(attempt.opened) << where;
        RecordingNotice& notices = attempt.notices;
        CountingFaults& fs = attempt.fs;
        NoteStore& store = attempt.store;
        fault.arm(fs, k);
        const bool done = change.run(store);
        if (fs.failed == 0) {
          // The change ran through without meeting the fault.
          EXPECT_TRUE(done) << where;
          EXPECT_TRUE(store.available()) << where;
          EXPECT_TRUE(notices.messages.empty()) << where;
          break;
        }
        EXPECT_FALSE(done) << where;
        EXPECT_EQ(notices.messages, std::vector<std::string>{savedMessage(fault.error)}) << where;
        EXPECT_EQ(afterFailure(store, fs, notices, change, before, after), "") << where;
        EXPECT_EQ(afterReopening(after), "") << where;
        if (::testing::Test::HasFailure()) return;
      }
      // Every change writes and syncs the files it wrote (a new text only
      // tolvar.dat); a change reads or seeks only what it does not hold in a
      // buffer.
      if (fault.name == std::string("write")) {
        EXPECT_GT(k, 1) << change.name;
      }
      if (fault.name == std::string("sync")) {
        EXPECT_GE(k, 1) << change.name;
      }
    }
  }
}

// The sync of the journal's folder, which comes before the change writes
// over any file, failing at each of its steps: the change fails as when the
// journal's own sync fails, the files are byte for byte as before it, the
// journal is gone, and once the fault is gone the change can be made again.
TEST_F(StoreFailures, AFailedSyncOfTheJournalsFolderFailsTheChange) {
  const testing::Answers before = answersBefore();
  for (const Change& change : changes()) {
    const testing::Answers after = answersAfter(change);
    for (const testing::FileCall kind :
         {testing::FileCall::open, testing::FileCall::sync, testing::FileCall::close}) {
      const std::string where = std::string(change.name) + ", the folder's " + testing::fileCallName(kind);
      Attempt attempt(base);
      ASSERT_TRUE(attempt.opened) << where;
      attempt.fs.failNth(kind, 1, testing::CountedFiles::folders);
      EXPECT_FALSE(change.run(attempt.store)) << where;
      EXPECT_TRUE(attempt.fs.nthFailed()) << where;
      EXPECT_EQ(attempt.notices.messages, std::vector<std::string>{savedMessage(EIO)}) << where;
      EXPECT_EQ(readDatabase(), base) << where;
      EXPECT_FALSE(std::filesystem::exists(kJournalName)) << where;
      EXPECT_EQ(afterFailure(attempt.store, attempt.fs, attempt.notices, change, before, after), "") << where;
      EXPECT_EQ(afterReopening(after), "") << where;
      if (::testing::Test::HasFailure()) return;
    }
  }
}

// A full disk that stays full: a change whose journal holds old bytes cannot
// put them back either. The store says so once, keeps its files from every
// other store meanwhile, and comes back once there is room again; a store
// closed before that leaves the change to be undone when the files are next
// opened.
TEST_F(StoreFailures, AStoreThatCannotPutItsFilesBackYetSaysSoOnceAndComesBackLater) {
  const testing::Answers before = answersBefore();
  const std::string repair = std::string("The notes could not be repaired: ") + std::strerror(ENOSPC);
  int stuck = 0;
  for (const bool closeFirst : {false, true}) {
    for (int k = 0; k < 12; ++k) {
      const std::string where = std::to_string(k) + (closeFirst ? ", closed" : "");
      Attempt attempt(base);
      ASSERT_TRUE(attempt.opened) << where;
      RecordingNotice& notices = attempt.notices;
      CountingFaults& fs = attempt.fs;
      NoteStore& store = attempt.store;
      fs.writeError = ENOSPC;
      fs.failWritesAfter = fs.writes + k;
      if (store.storeNote("Grace", "favour") == StoreResult::stored) break;
      const NotePosition grace = store.findSubject("Grace");
      const std::int32_t notesThere = store.countNotesAtVerse(john3_16);
      if (notices.messages.size() == 1) {
        // Put back at once: the store is back.
        EXPECT_NE(grace, 0) << where;
        EXPECT_EQ(notesThere, 1) << where;
        continue;
      }
      ++stuck;
      EXPECT_EQ(grace, 0) << where;
      EXPECT_EQ(notesThere, 0) << where;
      EXPECT_EQ(notices.messages, (std::vector<std::string>{savedMessage(ENOSPC), repair})) << where;
      EXPECT_TRUE(store.holdsFailedFiles()) << where;
      EXPECT_TRUE(std::filesystem::exists(kJournalName)) << where;
      {
        NoteStore other;
        EXPECT_FALSE(other.openStore(".")) << where;
        EXPECT_EQ(other.state(), StoreState::inUse) << where;
      }
      disarm(fs);
      if (closeFirst) {
        store.closeStore();
      } else {
        EXPECT_TRUE(store.recover()) << where;
        EXPECT_EQ(testing::answersOf(store), before) << where;
        EXPECT_EQ(store.storeNote("Grace", "favour"), StoreResult::stored) << where;
        store.closeStore();
      }
      EXPECT_EQ(notices.messages.size(), 3u) << where;  // the other store's "in use"
      NoteStore reopened;
      ASSERT_TRUE(reopened.openStore(".")) << where;
      EXPECT_FALSE(std::filesystem::exists(kJournalName)) << where;
      std::string text, subject = "Grace";
      EXPECT_TRUE(reopened.loadNote(subject, text)) << where;
      EXPECT_EQ(text, closeFirst ? std::string(2500, 'g') : "favour") << where;
    }
  }
  EXPECT_GT(stuck, 0);
}

TEST_F(StoreFailures, ShortWritesAreCarriedOn) {
  CountingFaults fs;
  fs.shortWrite = 3;
  ScopedFileSystem installed(fs);
  ScopedNotice scoped(messages);
  NoteStore store;
  ASSERT_TRUE(store.openStore("."));
  for (const Change& change : changes()) EXPECT_TRUE(change.run(store)) << change.name;
  store.closeStore();
  ASSERT_TRUE(store.openStore(".", HeapAccess::readOnly));
  std::string file, problem;
  EXPECT_TRUE(store.checkFiles(file, problem)) << file << ": " << problem;
  EXPECT_EQ(store.subjects(), (std::vector<std::string>{"Added", "Grace"}));
  EXPECT_EQ(store.versesOfNote("Grace"), (std::vector<VerseRef>{john3_16, hebrews11_1}));
  EXPECT_TRUE(messages.messages.empty());
}

// Closing writes the indexes' roots back (three writes) and closes the four
// files.
TEST_F(StoreFailures, AFailedCloseIsReportedOnce) {
  const Fault atClose[] = {
      {"close", [](CountingFaults& fs, int k) { fs.failClosesAfter = fs.closes + k; }, EIO},
      {"write", [](CountingFaults& fs, int k) { fs.failWritesAfter = fs.writes + k; }, EIO},
  };
  for (const Fault& fault : atClose) {
    for (int k = 0; k < (fault.name == std::string("close") ? 4 : 3); ++k) {
      writeDatabase(base);
      RecordingNotice notices;
      ScopedNotice scoped(notices);
      CountingFaults fs;
      ScopedFileSystem installed(fs);
      NoteStore store;
      ASSERT_TRUE(store.openStore("."));
      ASSERT_TRUE(store.attachBySubject(hebrews11_1, "Grace"));
      fault.arm(fs, k);
      store.closeStore();
      EXPECT_GE(fs.failed, 1) << fault.name << " " << k;
      EXPECT_EQ(notices.messages, std::vector<std::string>{savedMessage(EIO)}) << fault.name << " " << k;
      EXPECT_EQ(store.state(), StoreState::closed);
      // The change had reached the files before.
      ASSERT_TRUE(store.openStore(".", HeapAccess::readOnly));
      EXPECT_EQ(store.countNotesAtVerse(hebrews11_1), 2) << fault.name << " " << k;
    }
  }
}

}  // namespace
}  // namespace tolvar
