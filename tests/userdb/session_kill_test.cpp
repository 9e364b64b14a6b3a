// A long notes session killed for real: a child process stores, replaces,
// attaches and detaches notes one operation after another and tells the test
// of each one finished; the test kills it with SIGKILL at a random moment,
// many times over the same database. After every kill the database opens
// with nothing to complain about, passes the check, and holds exactly the
// operations that had finished, and at most the one that was going on.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/fixtures/fixtures.h"
#include "userdb/note_store.h"

namespace tolvar {
namespace {

using testing::RecordingNotice;
using testing::TempFolder;

constexpr int kKills = 40;
constexpr int kOperationsPerChild = 100000;  // more than a child lives to make
constexpr int kSubjects = 60;
constexpr int kVerses = 150;

VerseRef verseNumber(int i) {
  return VerseRef{19, static_cast<std::uint8_t>(1 + i / 100), static_cast<std::uint8_t>(1 + i % 100)};
}

// The database as the operations leave it: each note's text and verses.
struct Model {
  std::map<std::string, std::pair<std::string, std::set<int>>> notes;
  bool operator==(const Model&) const = default;
};

struct Operation {
  enum Kind { store, attach, detach } kind;
  std::string subject;
  std::string text;
  int verse = 0;
};

// The n-th operation of the session: the same in the child and the test.
Operation operationNumber(std::uint64_t n) {
  std::mt19937_64 rng(n * 0x9E3779B97F4A7C15ull + 1);
  Operation op;
  op.subject = "Note " + std::to_string(rng() % kSubjects);
  op.verse = static_cast<int>(rng() % kVerses);
  switch (rng() % 4) {
    case 0:
      op.kind = Operation::store;
      op.text = std::string(static_cast<std::size_t>(rng() % 3000), static_cast<char>('a' + n % 26));
      break;
    case 1:
    case 2:
      op.kind = Operation::attach;
      break;
    default:
      op.kind = Operation::detach;
      break;
  }
  return op;
}

// Runs the operation on the store; what it changes or not is for the model
// (apply) to say.
void run(const Operation& op, NoteStore& store) {
  switch (op.kind) {
    case Operation::store:
      (void)store.storeNote(op.subject, op.text);  // the model tells what must have come of it
      break;
    case Operation::attach:
      (void)store.attachBySubject(verseNumber(op.verse), op.subject);
      break;
    case Operation::detach:
      (void)store.detachVerse(verseNumber(op.verse), op.subject);
      break;
  }
}

// What the operation does to the database, in the model.
void apply(const Operation& op, Model& model) {
  auto found = model.notes.find(op.subject);
  switch (op.kind) {
    case Operation::store:
      if (found == model.notes.end()) {
        model.notes[op.subject] = {op.text, {}};
      } else {
        found->second.first = op.text;
      }
      break;
    case Operation::attach:
      if (found != model.notes.end()) found->second.second.insert(op.verse);
      break;
    case Operation::detach:
      if (found != model.notes.end() && found->second.second.erase(op.verse) == 1 &&
          found->second.second.empty()) {
        model.notes.erase(found);  // a note goes with its last verse
      }
      break;
  }
}

Model modelOf(NoteStore& store) {
  Model model;
  for (const std::string& subject : store.subjects()) {
    std::string name = subject, text;
    EXPECT_TRUE(store.loadNote(name, text)) << subject;
    std::set<int> verses;
    for (const VerseRef& v : store.versesOfNote(subject))
      verses.insert((v.chapter - 1) * 100 + (v.verse - 1));
    model.notes[subject] = {text, verses};
  }
  return model;
}

// The child: opens the store and runs operations from `first` on, writing
// one byte to the pipe after each; it never returns.
[[noreturn]] void childSession(std::uint64_t first, int pipe) {
  RecordingNotice quiet;
  ScopedNotice scoped(quiet);
  NoteStore store;
  if (!store.openStore(".")) _exit(2);
  for (std::uint64_t n = first; n < first + kOperationsPerChild; ++n) {
    run(operationNumber(n), store);
    if (!store.available()) _exit(3);
    const char done = 1;
    if (write(pipe, &done, 1) != 1) _exit(4);
  }
  _exit(0);
}

TEST(SessionKilled, EachKillKeepsEveryFinishedOperationAndNoHalfOfOne) {
  TempFolder folder;
  RecordingNotice notices;
  ScopedNotice scoped(notices);
  std::mt19937 rng(20261220);
  Model model;
  std::uint64_t next = 0;  // the first operation not known to be in the files
  int killedInside = 0, killedBetween = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill) + " after operation " + std::to_string(next));
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(fds[0]);
      childSession(next, fds[1]);
    }
    close(fds[1]);
    // Let it finish a random number of operations, then kill it a random
    // while into the next ones.
    const int wanted = 1 + static_cast<int>(rng() % 60);
    int finished = 0;
    char byte = 0;
    while (finished < wanted && read(fds[0], &byte, 1) == 1) ++finished;
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % 3000));
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself with " << WEXITSTATUS(status);
    while (read(fds[0], &byte, 1) == 1) ++finished;
    close(fds[0]);

    for (int i = 0; i < finished; ++i) apply(operationNumber(next++), model);
    NoteStore store;
    ASSERT_TRUE(store.openStore("."));
    ASSERT_TRUE(notices.messages.empty()) << notices.messages[0];
    std::string file, problem;
    ASSERT_TRUE(store.checkFiles(file, problem)) << file << ": " << problem;
    const Model found = modelOf(store);
    if (found == model) {
      ++killedBetween;
      continue;
    }
    // The operation going on at the kill may have reached the disk, but then
    // wholly.
    Model withNext = model;
    apply(operationNumber(next), withNext);
    ASSERT_TRUE(found == withNext) << "the database holds neither the finished operations nor one more";
    model = withNext;
    ++next;
    ++killedInside;
  }
  std::printf("%d kills, %d operations: %d found one more done than reported, %d not\n", kKills,
              static_cast<int>(next), killedInside, killedBetween);
}

}  // namespace
}  // namespace tolvar
