// A program killed in the middle of a change: the files then hold what the
// change had made of them before the kill and nothing after. For every
// change and every call it makes that changes a file (the writes to the four
// files and to the journal, the journal's deletion), the file system is cut
// off there: that call and every later one that would change a file fail,
// as if the process had gone. Opened afresh, the database must read exactly
// as before the change or exactly as after it, and never be refused.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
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
using testing::RecordingNotice;
using testing::TempFolder;
using testing::writeDatabase;

using testing::CutOffFileSystem;

struct Change {
  const char* name;
  std::function<bool(NoteStore&)> run;
};

const Change changes[] = {
    {"a new note",
     [](NoteStore& s) { return s.storeNote("Peace", std::string(700, 'p')) == StoreResult::stored; }},
    {"a new text",
     [](NoteStore& s) { return s.storeNote("Grace", std::string(2500, 'n')) == StoreResult::stored; }},
    {"an attachment", [](NoteStore& s) { return s.attachBySubject(testing::sampleVerse(70), "Grace"); }},
    {"a detachment", [](NoteStore& s) { return s.detachVerse(testing::sampleVerse(5), "Grace"); }},
    {"the last verse detached",
     [](NoteStore& s) { return s.detachVerse(testing::sampleVerse(25), testing::longSubject()); }},
};

TEST(StoreKilled, AHalfMadeChangeReadsAsBeforeOrAsAfter) {
  TempFolder folder;
  RecordingNotice notices;
  ScopedNotice scoped(notices);
  testing::buildSampleDatabase();
  const DatabaseBytes base = readDatabase();
  Answers before;
  {
    NoteStore store;
    ASSERT_TRUE(store.openStore("."));
    before = answersOf(store);
  }
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    writeDatabase(base);
    Answers after;
    int callsOfTheChange = 0;
    {
      CutOffFileSystem counting;
      ScopedFileSystem installed(counting);
      NoteStore store;
      ASSERT_TRUE(store.openStore("."));
      counting.cutAt = 1 << 30;  // counted, never cut
      const int callsBefore = counting.changes;
      ASSERT_TRUE(change.run(store));
      callsOfTheChange = counting.changes - callsBefore;
      after = answersOf(store);
    }
    ASSERT_NE(after, before);
    int asBefore = 0, asAfter = 0;
    for (int k = 0; k <= callsOfTheChange; ++k) {
      SCOPED_TRACE("killed at call " + std::to_string(k));
      writeDatabase(base);
      {
        CutOffFileSystem killing;
        ScopedFileSystem installed(killing);
        NoteStore store;
        ASSERT_TRUE(store.openStore("."));
        killing.cutAt = killing.changes + k;
        EXPECT_EQ(change.run(store), k == callsOfTheChange);
      }
      notices.messages.clear();
      NoteStore store;
      ASSERT_TRUE(store.openStore(".")) << (notices.messages.empty() ? "" : notices.messages[0]);
      EXPECT_TRUE(notices.messages.empty());
      EXPECT_FALSE(std::filesystem::exists(kJournalName));
      const Answers found = answersOf(store);
      if (found == before) {
        ++asBefore;
      } else if (found == after) {
        ++asAfter;
      } else {
        ADD_FAILURE() << "the database opened with neither the old nor the new state";
      }
    }
    // Up to the journal's deletion the change is undone; after it, it stays.
    EXPECT_EQ(asBefore, callsOfTheChange);
    EXPECT_EQ(asAfter, 1);
    std::printf("%s: %d changing calls; killed at each: %d read as before, %d as after\n", change.name,
                callsOfTheChange, asBefore, asAfter);
  }
}

}  // namespace
}  // namespace tolvar
