// A program killed in the middle of a change: the files then hold the writes
// the change made before the kill and none after. For every change and every
// write it makes, the files are cut off there (all later writes fail, and the
// store writes nothing more), then opened afresh. The database must either
// read exactly as before the change, or exactly as after it, or be refused as
// damaged with its bytes left alone; never open with anything else.
#include <gtest/gtest.h>

#include <functional>
#include <map>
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

// What the store answers: each note's text and verses, and the notes of the
// sample verses in their order.
struct Answers {
  std::map<std::string, std::pair<std::string, std::vector<VerseRef>>> notes;
  std::map<int, std::vector<std::string>> notesOfVerse;
  bool operator==(const Answers&) const = default;
};

constexpr int kVersesAsked = 80;

Answers answersOf(NoteStore& store) {
  Answers answers;
  for (const std::string& subject : store.subjects()) {
    std::string name = subject, text;
    EXPECT_TRUE(store.loadNote(name, text)) << subject;
    answers.notes[subject] = {text, store.versesOf(subject)};
  }
  for (int i = 0; i < kVersesAsked; ++i) {
    const std::int32_t count = store.countNotesAtVerse(testing::sampleVerse(i));
    for (std::int32_t k = 0; k < count; ++k) answers.notesOfVerse[i].push_back(store.subjectAtVerse(k));
  }
  return answers;
}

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

TEST(StoreKilled, AHalfWrittenChangeReadsAsBeforeAsAfterOrAsDamaged) {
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
    int writesOfTheChange = 0;
    {
      testing::FaultyFileSystem counting;
      counting.realSync = false;
      ScopedFileSystem installed(counting);
      NoteStore store;
      ASSERT_TRUE(store.openStore("."));
      const int writesBefore = counting.writes;
      ASSERT_TRUE(change.run(store));
      writesOfTheChange = counting.writes - writesBefore;
      after = answersOf(store);
    }
    ASSERT_NE(after, before);
    int asBefore = 0, asAfter = 0, refused = 0;
    for (int k = 0; k < writesOfTheChange; ++k) {
      SCOPED_TRACE("killed before write " + std::to_string(k));
      writeDatabase(base);
      {
        testing::FaultyFileSystem killing;
        killing.realSync = false;
        ScopedFileSystem installed(killing);
        NoteStore store;
        ASSERT_TRUE(store.openStore("."));
        killing.failWritesAfter = killing.writes + k;
        EXPECT_FALSE(change.run(store));
      }
      const DatabaseBytes cut = readDatabase();
      notices.messages.clear();
      NoteStore store;
      if (!store.openStore(".")) {
        ++refused;
        ASSERT_EQ(notices.messages.size(), 1u);
        EXPECT_EQ(notices.messages[0].rfind("The notes database is damaged: ", 0), 0u) << notices.messages[0];
        EXPECT_EQ(readDatabase(), cut);
        continue;
      }
      const Answers found = answersOf(store);
      if (found == before) {
        ++asBefore;
      } else if (found == after) {
        ++asAfter;
      } else {
        ADD_FAILURE() << "the database opened with neither the old nor the new state";
      }
    }
    std::printf("%s: %d writes; killed before each: %d read as before, %d as after, %d refused as damaged\n",
                change.name, writesOfTheChange, asBefore, asAfter, refused);
  }
}

}  // namespace
}  // namespace tolvar
