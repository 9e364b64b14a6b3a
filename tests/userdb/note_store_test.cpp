// The note store: the notes of a verse and the verses of a note, replacing a
// text, detaching and deleting, the subjects in order, the lists, and what the
// checker and the files say after each change.
#include "userdb/note_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/fixtures/fixtures.h"
#include "tests/userdb/database_files.h"
#include "userdb/store_check.h"

namespace tolvar {
namespace {

using testing::RecordingNotice;
using testing::TempFolder;

constexpr VerseRef john1_1{43, 1, 1};
constexpr VerseRef john1_2{43, 1, 2};
constexpr VerseRef john3_16{43, 3, 16};
constexpr VerseRef romans3_24{45, 3, 24};
constexpr VerseRef genesis1_1{1, 1, 1};

// Every test: a fresh folder, the messages recorded, an open store whose
// files are checked after each step that the test takes with check().
class NoteStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(store.openStore(".")); }

  void check() {
    std::string file, problem;
    EXPECT_TRUE(store.checkFiles(file, problem)) << file << ": " << problem;
  }

  void reopen() {
    store.closeStore();
    ASSERT_TRUE(store.openStore("."));
    check();
  }

  TempFolder folder;
  RecordingNotice messages;
  ScopedNotice scoped{messages};
  NoteStore store;
};

TEST_F(NoteStoreTest, GraceAttachedToTwoVerses) {
  ASSERT_EQ(store.storeNote("Grace", "Unmerited favour\r\n"), StoreResult::stored);
  const NotePosition grace = store.findSubject("Grace");
  ASSERT_NE(grace, 0);
  EXPECT_TRUE(store.attachVerse(grace, john3_16));
  EXPECT_TRUE(store.attachBySubject(romans3_24, "Grace"));
  check();
  EXPECT_EQ(store.countVersesOfNote("Grace"), 2);
  EXPECT_EQ(store.versesOfNote("Grace"), (std::vector<VerseRef>{john3_16, romans3_24}));
  EXPECT_EQ(store.countNotesAtVerse(john3_16), 1);
  EXPECT_EQ(store.notesAtVerse(john3_16), std::vector<std::string>{"Grace"});
  // Attached again: refused, count unchanged.
  EXPECT_FALSE(store.attachVerse(grace, john3_16));
  EXPECT_EQ(store.countVersesOfNote("Grace"), 2);
  reopen();
  EXPECT_EQ(store.countVersesOfNote("Grace"), 2);
  EXPECT_TRUE(messages.messages.empty());
}

TEST_F(NoteStoreTest, StoringAgainReplacesTheTextAndKeepsTheNote) {
  ASSERT_EQ(store.storeNote("Grace", "first"), StoreResult::stored);
  const NotePosition grace = store.findSubject("Grace");
  ASSERT_TRUE(store.attachVerse(grace, john3_16));
  ASSERT_EQ(store.storeNote("Grace", "the second text"), StoreResult::stored);
  check();
  EXPECT_EQ(store.findSubject("Grace"), grace);
  std::string subject = "Grace", text;
  EXPECT_TRUE(store.loadNote(subject, text));
  EXPECT_EQ(text, "the second text");
  EXPECT_EQ(store.countVersesOfNote("Grace"), 1);
  EXPECT_EQ(store.subjects(), std::vector<std::string>{"Grace"});
}

TEST_F(NoteStoreTest, DetachOnlyWhatTheNoteHolds) {
  ASSERT_EQ(store.storeNote("Grace", "x"), StoreResult::stored);
  ASSERT_TRUE(store.attachBySubject(john1_2, "Grace"));
  // The next entry in verse order from John 1:1 belongs to Grace, but Grace
  // is not attached to John 1:1.
  EXPECT_FALSE(store.detachVerse(john1_1, "Grace"));
  EXPECT_FALSE(store.detachVerse(john1_2, "Faith"));
  check();
  EXPECT_EQ(store.countVersesOfNote("Grace"), 1);
  EXPECT_EQ(store.countNotesAtVerse(john1_2), 1);
}

// A verse outside the book tables would give a key that the check of the
// files refuses (and with it the whole database at the next open): such a
// verse is not attached, and the files stay sound.
TEST_F(NoteStoreTest, OnlyVersesOfTheTablesAreAttached) {
  ASSERT_EQ(store.storeNote("Grace", "x"), StoreResult::stored);
  const NotePosition grace = store.findSubject("Grace");
  for (const VerseRef& outside : {VerseRef{0, 0, 0}, VerseRef{0, 1, 1}, VerseRef{67, 1, 1},
                                  VerseRef{255, 0, 0}, VerseRef{43, 0, 1}, VerseRef{43, 3, 0}}) {
    EXPECT_FALSE(store.attachVerse(grace, outside));
    EXPECT_FALSE(store.attachBySubject(outside, "Grace"));
  }
  EXPECT_TRUE(store.attachVerse(grace, VerseRef{66, 255, 255}));
  check();
  EXPECT_EQ(store.countVersesOfNote("Grace"), 1);
  reopen();
}

TEST_F(NoteStoreTest, TheLastVerseTakesTheNoteWithIt) {
  ASSERT_EQ(store.storeNote("Grace", "some text"), StoreResult::stored);
  ASSERT_TRUE(store.attachBySubject(john3_16, "Grace"));
  ASSERT_TRUE(store.attachBySubject(romans3_24, "Grace"));
  EXPECT_TRUE(store.detachVerse(john3_16, "Grace"));
  EXPECT_EQ(store.findSubject("Grace") != 0, true);
  EXPECT_TRUE(store.detachVerse(romans3_24, "Grace"));
  check();
  EXPECT_EQ(store.findSubject("Grace"), 0);
  EXPECT_TRUE(store.subjects().empty());
  EXPECT_TRUE(store.notesAtVerse(romans3_24).empty());
  // Both records went back to the free chain of tolvar.dat.
  store.closeStore();
  FileHeap data;
  ASSERT_EQ(data.openHeap(kNoteDataName, 0, HeapAccess::readWrite), HeapOpen::opened);
  HeapMap map;
  std::string problem;
  ASSERT_TRUE(checkHeap(data, map, problem)) << problem;
  EXPECT_EQ(map.freeRecords.size(), 2u);
  EXPECT_EQ(map.records, std::vector<std::int32_t>{16});
}

TEST_F(NoteStoreTest, SubjectsAreCheckedAndKeptExactly) {
  const std::string longest(kMaxSubjectLength, 'S');
  EXPECT_EQ(store.storeNote(longest, "at the limit"), StoreResult::stored);
  std::string subject = longest, text;
  EXPECT_TRUE(store.loadNote(subject, text));
  EXPECT_EQ(subject, longest);
  EXPECT_EQ(text, "at the limit");
  for (const std::string& bad : {std::string(kMaxSubjectLength + 1, 'S'), std::string(), std::string(" lead"),
                                 std::string("\tTab"), std::string("Nul\0x", 5)}) {
    EXPECT_EQ(store.storeNote(bad, "t"), StoreResult::refused) << bad;
  }
  EXPECT_EQ(store.storeNote("Long", std::string(kMaxStoredTextLength + 1, 'x')), StoreResult::refused);
  // The longest subject is not found by a longer one that begins with it.
  EXPECT_EQ(store.findSubject(longest + "S"), 0);
  EXPECT_FALSE(store.attachBySubject(john3_16, longest + "S"));
  subject = "Missing";
  EXPECT_FALSE(store.loadNote(subject, text));
  EXPECT_EQ(subject, "");
  EXPECT_EQ(text, "");
  check();
}

// A database written by another program may hold subjects tolvar does not
// give a note (empty, beginning with a control character or a space): they
// are read, listed, opened, given new texts and detached like any other, but
// no new note gets one.
TEST(NoteStoreForeign, SubjectsTolvarDoesNotMakeAreReadAndKept) {
  TempFolder folder;
  RecordingNotice messages;
  ScopedNotice scoped(messages);
  testing::writeForeignSubjects();
  NoteStore store;
  ASSERT_TRUE(store.openStore(".")) << (messages.messages.empty() ? "" : messages.messages[0]);
  auto check = [&] {
    std::string file, problem;
    EXPECT_TRUE(store.checkFiles(file, problem)) << file << ": " << problem;
  };
  check();
  std::vector<std::string> subjects;
  for (const testing::ForeignNote& note : testing::foreignNotes()) {
    subjects.push_back(note.subject);
    std::string subject = note.subject, text;
    EXPECT_TRUE(store.loadNote(subject, text)) << note.subject;
    EXPECT_EQ(text, note.text);
    EXPECT_EQ(store.versesOfNote(note.subject), note.verses);
  }
  EXPECT_EQ(store.subjects(), subjects);
  EXPECT_EQ(store.subjects().size(), 4u);
  std::string first;
  EXPECT_TRUE(store.subjectAt(0, first));
  EXPECT_EQ(first, "");
  ASSERT_EQ(store.countNotesAtVerse(genesis1_1), 3);
  const std::vector<std::string> atGenesis = store.notesAtVerse(genesis1_1);
  ASSERT_EQ(atGenesis.size(), 3u);
  EXPECT_EQ(atGenesis[2], "");

  EXPECT_EQ(store.storeNote(" b", "new text"), StoreResult::stored);
  EXPECT_EQ(store.storeNote("", "F"), StoreResult::stored);
  EXPECT_EQ(store.storeNote(" c", "x"), StoreResult::refused);
  EXPECT_EQ(store.storeNote("\x01z", "x"), StoreResult::refused);
  check();
  EXPECT_TRUE(store.detachVerse(genesis1_1, ""));
  EXPECT_TRUE(store.detachVerse(VerseRef{1, 1, 2}, " b"));
  check();
  EXPECT_EQ(store.subjects(), (std::vector<std::string>{"\x01"
                                                        "a",
                                                        "Grace"}));
  EXPECT_TRUE(messages.messages.empty());
}

TEST_F(NoteStoreTest, SubjectsInByteOrder) {
  for (const char* s : {"grace", "Grace", "Abide", "abide", "Zeal"}) {
    ASSERT_EQ(store.storeNote(s, s), StoreResult::stored);
    ASSERT_TRUE(store.attachBySubject(genesis1_1, s));
  }
  const std::vector<std::string> order{"Abide", "Grace", "Zeal", "abide", "grace"};
  EXPECT_EQ(store.subjects(), order);
  std::string subject;
  for (int k = 0; k < 5; ++k) {
    EXPECT_TRUE(store.subjectAt(k, subject));
    EXPECT_EQ(subject, order[k]);
  }
  // Beyond the last: nothing, not the first again.
  EXPECT_FALSE(store.subjectAt(5, subject));
  EXPECT_EQ(subject, "");
  // The notes of a verse, the most recently attached first.
  EXPECT_EQ(store.countNotesAtVerse(genesis1_1), 5);
  EXPECT_EQ(store.notesAtVerse(genesis1_1),
            (std::vector<std::string>{"Zeal", "abide", "Abide", "Grace", "grace"}));
  check();
}

// A list whose reading fails partway (here a read of tolvar.dat, among the
// notes of a crowded verse whose texts the buffers cannot hold) answers
// nothing rather than the part read so far, with the store's one message;
// the count made before it still stands.
TEST_F(NoteStoreTest, AListWhoseReadingFailsPartwayAnswersNothing) {
  constexpr int kNotes = 40;
  for (int i = 0; i < kNotes; ++i) {
    const std::string subject = "Note " + std::to_string(i);
    ASSERT_EQ(store.storeNote(subject, std::string(1500, 'x')), StoreResult::stored);
    ASSERT_TRUE(store.attachBySubject(john3_16, subject));
  }
  reopen();
  testing::FaultyFileSystem fs;
  ScopedFileSystem installed(fs);
  ASSERT_EQ(store.countNotesAtVerse(john3_16), kNotes);
  fs.failReadsAfter = fs.reads + 3;
  EXPECT_TRUE(store.notesAtVerse(john3_16).empty());
  EXPECT_GT(fs.reads, 0);
  EXPECT_FALSE(store.available());
  EXPECT_EQ(messages.messages.size(), 1u);
}

TEST(NoteStoreOpen, ANewDatabaseIsFourFilesOfKnownSize) {
  TempFolder folder;
  RecordingNotice messages;
  ScopedNotice scoped(messages);
  {
    NoteStore store;
    ASSERT_TRUE(store.openStore("."));
  }
  EXPECT_EQ(testing::readFile(kNoteDataName).size(), 16u);
  for (const char* index : {kVerseIndexName, kNoteIndexName, kSubjectIndexName}) {
    EXPECT_EQ(testing::readFile(index).size(), 540u) << index;
  }
  EXPECT_TRUE(messages.messages.empty());
}

TEST(NoteStoreOpen, TheWorkedExampleBytes) {
  TempFolder folder;
  {
    NoteStore store;
    ASSERT_TRUE(store.openStore("."));
    ASSERT_EQ(store.storeNote("Grace", "Ab\r\n"), StoreResult::stored);
    ASSERT_TRUE(store.attachBySubject(john3_16, "Grace"));
  }
  const std::vector<std::uint8_t> data = testing::readFile(kNoteDataName);
  const std::vector<std::uint8_t> expected{
      0, 0, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0, 0, 0,   0,   0,   6,   0,   0, 0, 0,   0,   0,  0,  0x26, 0,
      0, 0, 1, 0, 14, 0, 0, 0, 0, 0, 0, 0, 5, 'G', 'r', 'a', 'c', 'e', 4, 0, 'A', 'b', 13, 10, 0,    0};
  EXPECT_EQ(data, expected);
  const std::vector<std::uint8_t> idx = testing::readFile(kVerseIndexName);
  ASSERT_EQ(idx.size(), 540u);
  EXPECT_EQ(idx[28], 1);  // one entry in the root page
  const std::vector<std::uint8_t> key(idx.begin() + 28 + 14, idx.begin() + 28 + 22);
  EXPECT_EQ(key, (std::vector<std::uint8_t>{0, 43, 3, 16, 24, 0, 0, 0}));
}

// A file that cannot be created makes the database unavailable with the
// workfile message; the files opened before it are closed without a byte
// written, and a later open in a folder that works is fine.
TEST(NoteStoreOpen, AFileThatCannotBeCreatedLeavesTheStoreUnavailable) {
  TempFolder folder;
  RecordingNotice messages;
  ScopedNotice scoped(messages);
  testing::FaultyFileSystem faulty;
  faulty.failOpen.push_back(std::string("./") + kSubjectIndexName);
  {
    ScopedFileSystem installed(faulty);
    NoteStore store;
    EXPECT_FALSE(store.openStore("."));
    EXPECT_EQ(store.state(), StoreState::notCreated);
    EXPECT_EQ(store.storeNote("Grace", "x"), StoreResult::failed);
    EXPECT_EQ(store.findSubject("Grace"), 0);
    EXPECT_FALSE(store.attachBySubject(john3_16, "Grace"));
  }
  EXPECT_EQ(messages.messages, std::vector<std::string>{"Fatal error: workfile not created"});
  EXPECT_EQ(testing::readFile(kVerseIndexName).size(), 0u);
  NoteStore store;
  EXPECT_TRUE(store.openStore("."));
  EXPECT_EQ(store.storeNote("Grace", "x"), StoreResult::stored);
}

// A database file that is a symbolic link to nothing is never created
// through the link (the link may have been put there by someone else): the
// store says so and makes nothing; without the link it opens as new.
TEST(NoteStoreOpen, ALinkToNothingIsNeverCreatedThrough) {
  for (const char* name : {kVerseIndexName, kNoteIndexName, kSubjectIndexName, kNoteDataName}) {
    SCOPED_TRACE(name);
    TempFolder folder;
    RecordingNotice messages;
    ScopedNotice scoped(messages);
    ASSERT_EQ(::mkdir("outside", 0755), 0);
    ASSERT_EQ(::symlink((std::string("outside/") + name).c_str(), name), 0);
    {
      NoteStore store;
      EXPECT_FALSE(store.openStore("."));
      EXPECT_EQ(store.state(), StoreState::notCreated);
    }
    EXPECT_EQ(messages.messages,
              std::vector<std::string>{std::string("Not created: ") + name + " is a link to a missing file"});
    EXPECT_TRUE(testing::namesIn("outside").empty());
    ASSERT_EQ(::unlink(name), 0);
    NoteStore store;
    ASSERT_TRUE(store.openStore("."));
    EXPECT_EQ(store.storeNote("Grace", "x"), StoreResult::stored);
    std::string file, problem;
    EXPECT_TRUE(store.checkFiles(file, problem)) << file << ": " << problem;
  }
}

// Files that are links to files elsewhere are the user's choice: the store
// works through them and the links stay links. A journal name that is a
// link is never written through: the change is refused, the file it points
// to untouched.
TEST(NoteStoreOpen, LinksToExistingFilesAreUsedAndAJournalLinkIsNot) {
  TempFolder folder;
  RecordingNotice messages;
  ScopedNotice scoped(messages);
  ASSERT_EQ(::mkdir("kept", 0755), 0);
  {
    NoteStore store;
    ASSERT_TRUE(store.openStore("kept"));
    ASSERT_EQ(store.storeNote("Grace", "kept elsewhere"), StoreResult::stored);
  }
  const char* const names[] = {kVerseIndexName, kNoteIndexName, kSubjectIndexName, kNoteDataName};
  for (const char* name : names) ASSERT_EQ(::symlink((std::string("kept/") + name).c_str(), name), 0);
  {
    NoteStore store;
    ASSERT_TRUE(store.openStore("."));
    ASSERT_EQ(store.storeNote("Peace", "also"), StoreResult::stored);
    ASSERT_TRUE(store.attachBySubject(john3_16, "Peace"));
  }
  struct stat st;
  for (const char* name : names) {
    ASSERT_EQ(::lstat(name, &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << name;
  }
  {
    NoteStore store;
    ASSERT_TRUE(store.openStore("kept"));
    EXPECT_NE(store.findSubject("Peace"), 0);
    std::string file, problem;
    EXPECT_TRUE(store.checkFiles(file, problem)) << file << ": " << problem;
  }
  EXPECT_TRUE(messages.messages.empty());
  // A link put there while the store is open: the change fails and the
  // file behind the link keeps its bytes.
  testing::writeFile("victim", std::string_view("the user's other file"));
  {
    NoteStore store;
    ASSERT_TRUE(store.openStore("."));
    ASSERT_EQ(::symlink("victim", "tolvar.jnl"), 0);
    EXPECT_EQ(store.storeNote("Hope", "through a link"), StoreResult::failed);
  }
  EXPECT_EQ(testing::readFile("victim").size(), std::string("the user's other file").size());
  // One left there before the store opens is no journal: the open takes it
  // away (the link, not its file), and the change is made.
  (void)::unlink("tolvar.jnl");
  ASSERT_EQ(::symlink("victim", "tolvar.jnl"), 0);
  {
    NoteStore store;
    ASSERT_TRUE(store.openStore("."));
    EXPECT_EQ(store.storeNote("Hope", "with a journal of its own"), StoreResult::stored);
  }
  EXPECT_EQ(testing::readFile("victim").size(), std::string("the user's other file").size());
  EXPECT_NE(::lstat("tolvar.jnl", &st), 0);
}

}  // namespace
}  // namespace tolvar
