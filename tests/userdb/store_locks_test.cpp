// The locks on the notes files: one tolvar reads and writes them, or any
// number only read them; another that wants them is told they are in use,
// and the one that holds them goes on undisturbed. The same between two
// processes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/fixtures/fixtures.h"
#include "tests/userdb/database_files.h"
#include "userdb/note_store.h"

namespace tolvar {
namespace {

using testing::readDatabase;
using testing::RecordingNotice;
using testing::TempFolder;

constexpr VerseRef john3_16{43, 3, 16};
const std::vector<std::string> inUse{"The notes are in use by another program"};

class StoreLocks : public ::testing::Test {
 protected:
  TempFolder folder;
  RecordingNotice messages;
  ScopedNotice scoped{messages};
};

TEST_F(StoreLocks, AWriterKeepsEveryoneElseOut) {
  NoteStore first;
  ASSERT_TRUE(first.openStore("."));
  ASSERT_EQ(first.storeNote("Grace", "favour"), StoreResult::stored);
  const testing::DatabaseBytes files = readDatabase();
  for (HeapAccess access : {HeapAccess::readWrite, HeapAccess::readOnly}) {
    messages.messages.clear();
    NoteStore second;
    EXPECT_FALSE(second.openStore(".", access));
    EXPECT_EQ(second.state(), StoreState::inUse);
    EXPECT_EQ(messages.messages, inUse);
    EXPECT_EQ(second.findSubject("Grace"), 0);
  }
  EXPECT_EQ(readDatabase(), files);
  // The first goes on as before.
  EXPECT_TRUE(first.attachBySubject(john3_16, "Grace"));
  std::string file, problem;
  EXPECT_TRUE(first.checkFiles(file, problem)) << file << ": " << problem;
  first.closeStore();
  NoteStore second;
  ASSERT_TRUE(second.openStore("."));
  EXPECT_EQ(second.countNotesAtVerse(john3_16), 1);
  EXPECT_EQ(messages.messages, inUse);
}

TEST_F(StoreLocks, ReadersShare) {
  {
    NoteStore writer;
    ASSERT_TRUE(writer.openStore("."));
    ASSERT_EQ(writer.storeNote("Grace", "favour"), StoreResult::stored);
  }
  NoteStore reader, other;
  ASSERT_TRUE(reader.openStore(".", HeapAccess::readOnly));
  ASSERT_TRUE(other.openStore(".", HeapAccess::readOnly));
  EXPECT_EQ(reader.subjects(), std::vector<std::string>{"Grace"});
  EXPECT_EQ(other.subjects(), std::vector<std::string>{"Grace"});
  NoteStore writer;
  EXPECT_FALSE(writer.openStore("."));
  EXPECT_EQ(writer.state(), StoreState::inUse);
  EXPECT_EQ(messages.messages, inUse);
  reader.closeStore();
  other.closeStore();
  EXPECT_TRUE(writer.openStore("."));
}

// In a child process: 0 when the store opened readWrite and holds the note
// "Grace", 1 when it was refused as in use, 2 otherwise.
int openInChild() {
  const pid_t child = fork();
  if (child == 0) {
    RecordingNotice quiet;
    ScopedNotice scoped(quiet);
    NoteStore store;
    int code = 2;
    if (store.openStore(".")) {
      code = store.findSubject("Grace") != 0 ? 0 : 2;
    } else if (store.state() == StoreState::inUse && quiet.messages == inUse) {
      code = 1;
    }
    store.closeStore();
    _exit(code);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST_F(StoreLocks, AnotherProcessIsKeptOutUntilTheStoreCloses) {
  NoteStore store;
  ASSERT_TRUE(store.openStore("."));
  ASSERT_EQ(store.storeNote("Grace", "favour"), StoreResult::stored);
  EXPECT_EQ(openInChild(), 1);
  EXPECT_TRUE(store.attachBySubject(john3_16, "Grace"));
  store.closeStore();
  EXPECT_EQ(openInChild(), 0);
  EXPECT_TRUE(messages.messages.empty());
}

}  // namespace
}  // namespace tolvar
