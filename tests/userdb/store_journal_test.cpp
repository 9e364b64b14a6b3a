// The notes journal when it is found on opening: a journal cut short at
// every length or with any byte changed never makes the store read outside
// it or put back wrong bytes; a journal of a store that is still open is
// left to that store; a journal that cannot be undone refuses the notes with
// its message and changes nothing; and a reader undoes it as a writer does.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/fixtures/fixtures.h"
#include "tests/userdb/database_files.h"
#include "userdb/note_store.h"

namespace tolvar {
namespace {

using testing::Answers;
using testing::answersOf;
using testing::DatabaseBytes;
using testing::readDatabase;
using testing::readFile;
using testing::RecordingNotice;
using testing::TempFolder;
using testing::writeDatabase;

// A file system that stops writing to the four files (the journal goes on)
// once the change has written that many times to them, as a program killed
// there leaves them.
struct StopBeforeDatabaseWrites : testing::FaultyFileSystem {
  StopBeforeDatabaseWrites() { realSync = false; }
  long write(FileHandle handle, const void* source, std::size_t count) override {
    if (handle != journal && stopped) {
      errno = EIO;
      return -1;
    }
    return FaultyFileSystem::write(handle, source, count);
  }
  FileHandle open(const std::string& path, unsigned flags) override {
    const FileHandle h = FaultyFileSystem::open(path, flags);
    if (path.size() >= 10 && path.compare(path.size() - 10, 10, kJournalName) == 0) journal = h;
    return h;
  }
  FileHandle journal = kNoFile;
  bool stopped = false;
};

class StoreJournalFound : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::buildSampleDatabase();
    base = readDatabase();
    {
      NoteStore store;
      ASSERT_TRUE(store.openStore("."));
      before = answersOf(store);
    }
    // A change whose journal is written whole, but none of whose writes
    // reached the four files: the journal holds bytes equal to theirs.
    {
      StopBeforeDatabaseWrites fs;
      ScopedFileSystem installed(fs);
      NoteStore store;
      ASSERT_TRUE(store.openStore("."));
      fs.stopped = true;
      ASSERT_NE(store.storeNote("Grace", std::string(5000, 'n')), StoreResult::stored);
      ASSERT_TRUE(std::filesystem::exists(kJournalName));
      journal = readFile(kJournalName);
    }
    ASSERT_EQ(readDatabase(), base);
    ASSERT_GT(journal.size(), 200u);
  }

  // Opens the database beside the journal bytes given; what went wrong, or "".
  std::string openWith(const std::vector<std::uint8_t>& bytes) {
    writeDatabase(base);
    testing::writeFile(kJournalName, bytes);
    RecordingNotice notices;
    ScopedNotice scoped(notices);
    NoteStore store;
    if (!store.openStore(".")) return "refused: " + (notices.messages.empty() ? "" : notices.messages[0]);
    if (!notices.messages.empty()) return "opened with " + notices.messages[0];
    if (std::filesystem::exists(kJournalName)) return "the journal is still there";
    if (answersOf(store) != before) return "the notes are not as before";
    return "";
  }

  TempFolder folder;
  DatabaseBytes base;
  Answers before;
  std::vector<std::uint8_t> journal;
};

TEST_F(StoreJournalFound, ACutOrChangedJournalPutsBackNothingWrong) {
  std::vector<std::string> findings;
  for (std::size_t n = 0; n <= journal.size(); ++n) {
    const std::vector<std::uint8_t> cut(journal.begin(), journal.begin() + static_cast<std::ptrdiff_t>(n));
    if (const std::string problem = openWith(cut); !problem.empty())
      findings.push_back("cut to " + std::to_string(n) + ": " + problem);
  }
  for (std::size_t i = 0; i < journal.size(); i += 5) {
    for (std::uint8_t flip : {0x01, 0xFF}) {
      std::vector<std::uint8_t> changed = journal;
      changed[i] ^= flip;
      if (const std::string problem = openWith(changed); !problem.empty())
        findings.push_back("byte " + std::to_string(i) + " ^ " + std::to_string(flip) + ": " + problem);
    }
  }
  EXPECT_TRUE(findings.empty()) << findings.size() << " findings, the first: " << findings.front();
}

TEST_F(StoreJournalFound, TheJournalOfAnOpenStoreIsItsOwn) {
  writeDatabase(base);
  testing::writeFile(kJournalName, journal);
  NoteStore holder;
  {
    // The holder itself undoes the journal it finds; put it back behind it.
    ASSERT_TRUE(holder.openStore("."));
    testing::writeFile(kJournalName, journal);
  }
  RecordingNotice notices;
  ScopedNotice scoped(notices);
  NoteStore second;
  EXPECT_FALSE(second.openStore(".", HeapAccess::readOnly));
  EXPECT_EQ(notices.messages, std::vector<std::string>{"The notes are in use by another program"});
  EXPECT_EQ(readFile(kJournalName), journal);
}

TEST_F(StoreJournalFound, AJournalThatCannotBeUndoneRefusesTheNotesAndChangesNothing) {
  writeDatabase(base);
  testing::writeFile(kJournalName, journal);
  {
    testing::FaultyFileSystem fs;
    fs.failOpensAfter = 1;  // the journal opens, the first of the four files does not
    ScopedFileSystem installed(fs);
    RecordingNotice notices;
    ScopedNotice scoped(notices);
    NoteStore store;
    EXPECT_FALSE(store.openStore("."));
    EXPECT_EQ(store.state(), StoreState::failed);
    EXPECT_EQ(notices.messages,
              std::vector<std::string>{"The notes could not be repaired: Input/output error"});
  }
  EXPECT_EQ(readDatabase(), base);
  EXPECT_EQ(readFile(kJournalName), journal);
  // Once the files can be reached again, the journal is undone.
  EXPECT_EQ(openWith(journal), "");
}

// A reader that finds a change cut off undoes it before it reads: the export
// must not read half of a change.
TEST_F(StoreJournalFound, AReaderUndoesAHalfMadeChangeFirst) {
  writeDatabase(base);
  {
    // The change's writes reach the files, and the journal stays.
    testing::FaultyFileSystem fs;
    fs.realSync = false;
    ScopedFileSystem installed(fs);
    NoteStore store;
    ASSERT_TRUE(store.openStore("."));
    fs.failRemovesAfter = fs.removes;
    ASSERT_NE(store.storeNote("Grace", std::string(5000, 'n')), StoreResult::stored);
  }
  ASSERT_TRUE(std::filesystem::exists(kJournalName));
  RecordingNotice notices;
  ScopedNotice scoped(notices);
  NoteStore reader;
  ASSERT_TRUE(reader.openStore(".", HeapAccess::readOnly));
  EXPECT_TRUE(notices.messages.empty());
  EXPECT_FALSE(std::filesystem::exists(kJournalName));
  EXPECT_EQ(answersOf(reader), before);
}

}  // namespace
}  // namespace tolvar
