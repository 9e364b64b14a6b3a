// `tolvar-index notes --import` killed with SIGKILL at random moments, many
// times over one growing database: an import is one change, so after every kill the
// notes open without complaint, pass the check, and hold either everything
// the earlier imports stored and nothing of the killed one, or the killed
// one wholly as well. An import that ended by itself before the kill is
// always there.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/notice.h"
#include "tests/fixtures/fixtures.h"
#include "userdb/note_store.h"

extern char** environ;

namespace tolvar::testing {
namespace {

constexpr int kKills = 30;
constexpr int kNewNotesPerImport = 60;
constexpr int kReplacedPerImport = 40;
constexpr int kGenesis1 = 31, kGenesis2 = 25, kJohn1 = 51;

// The verses of the data set, in order.
std::vector<VerseRef> dataVerses() {
  std::vector<VerseRef> verses;
  for (int v = 1; v <= kGenesis1; ++v) verses.push_back({1, 1, static_cast<std::uint8_t>(v)});
  for (int v = 1; v <= kGenesis2; ++v) verses.push_back({1, 2, static_cast<std::uint8_t>(v)});
  for (int v = 1; v <= kJohn1; ++v) verses.push_back({43, 1, static_cast<std::uint8_t>(v)});
  return verses;
}

std::string referenceOf(const VerseRef& v) {
  return std::string(v.book == 1 ? "Genesis " : "John ") + std::to_string(v.chapter) + ":" +
         std::to_string(v.verse);
}

// Subject -> text and verses (as indexes into dataVerses()).
using Notes = std::map<std::string, std::pair<std::string, std::set<std::size_t>>>;

// One import: new notes and new texts (with more verses) for old ones.
struct Import {
  std::string json;
  Notes after;
};

Import makeImport(int round, const Notes& before, std::mt19937& rng) {
  const std::size_t verseCount = dataVerses().size();
  Import import{"[\n", before};
  std::vector<std::string> subjects;
  for (int i = 0; i < kNewNotesPerImport; ++i)
    subjects.push_back("Import " + std::to_string(round) + " note " + std::to_string(i));
  std::vector<std::string> old;
  for (const auto& [subject, note] : before) old.push_back(subject);
  for (int i = 0; i < kReplacedPerImport && !old.empty(); ++i) subjects.push_back(old[rng() % old.size()]);
  bool first = true;
  std::set<std::string> seen;
  for (const std::string& subject : subjects) {
    if (!seen.insert(subject).second) continue;
    const std::string text = "written by import " + std::to_string(round) + " for " + subject;
    std::set<std::size_t> verses;
    for (int k = 0, n = 1 + static_cast<int>(rng() % 3); k < n; ++k) verses.insert(rng() % verseCount);
    std::string list;
    for (std::size_t v : verses)
      list += std::string(list.empty() ? "" : ", ") + "\"" + referenceOf(dataVerses()[v]) + "\"";
    import.json += std::string(first ? "" : ",\n") + "  {\"subject\": \"" + subject + "\", \"verses\": [" +
                   list + "], \"text\": \"" + text + "\"}";
    first = false;
    auto& note = import.after[subject];
    note.first = text;
    note.second.insert(verses.begin(), verses.end());
  }
  import.json += "\n]\n";
  return import;
}

Notes notesIn(const std::string& dir) {
  const std::vector<VerseRef> verses = dataVerses();
  RecordingNotice messages;
  ScopedNotice scoped(messages);
  NoteStore store;
  Notes notes;
  EXPECT_TRUE(store.openStore(dir)) << (messages.messages.empty() ? "" : messages.messages[0]);
  EXPECT_TRUE(messages.messages.empty()) << messages.messages[0];
  std::string file, problem;
  EXPECT_TRUE(store.checkFiles(file, problem)) << file << ": " << problem;
  for (const std::string& subject : store.subjects()) {
    std::string name = subject, text;
    EXPECT_TRUE(store.loadNote(name, text));
    std::set<std::size_t> at;
    for (const VerseRef& v : store.versesOfNote(subject)) {
      for (std::size_t i = 0; i < verses.size(); ++i)
        if (equal(verses[i], v)) at.insert(i);
    }
    notes[subject] = {text, at};
  }
  return notes;
}

// Starts the import with its output thrown away; the process id.
pid_t startImport(const std::string& file, const std::string& dir) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> args = {TOLVAR_INDEX_PROGRAM, "notes", "--import", file, dir};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int started = posix_spawn(&pid, TOLVAR_INDEX_PROGRAM, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return started == 0 ? pid : -1;
}

TEST(NotesImportKilled, EveryKillLeavesTheNotesAsBeforeOrAfterTheImport) {
  TempFolder folder;
  const std::string dir = folder.file("data");
  ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
  std::vector<std::string> lines;
  for (const VerseRef& v : dataVerses())
    lines.push_back(std::string(v.book == 1 ? "Gen " : "Jn ") + std::to_string(v.chapter) + ":" +
                    std::to_string(v.verse) + " and the word of verse " + std::to_string(v.verse));
  ASSERT_TRUE(buildDataSet(lines, dir));
  std::mt19937 rng(20261220);

  // The first import runs to its end: how long one takes.
  Notes notes;
  Import import = makeImport(0, notes, rng);
  writeFile(folder.file("import.json"), import.json);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = startImport(folder.file("import.json"), dir);
  ASSERT_GT(pid, 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  auto length =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
  notes = import.after;
  ASSERT_EQ(notesIn(dir), notes);

  int undone = 0, whole = 0, endedFirst = 0, inChange = 0;
  for (int kill = 1; kill <= kKills; ++kill) {
    SCOPED_TRACE("import " + std::to_string(kill));
    import = makeImport(kill, notes, rng);
    writeFile(folder.file("import.json"), import.json);
    const auto started = std::chrono::steady_clock::now();
    pid = startImport(folder.file("import.json"), dir);
    ASSERT_GT(pid, 0);
    // Imports grow slower with the database: each third one runs to its end
    // and tells how long one takes now. Of the others, half are killed
    // within half as long again from their start, and half within as long
    // from the moment the journal appears, so that many kills come in the
    // middle of the change.
    bool reaped = false;
    if (kill % 3 == 2) {
      while (!std::filesystem::exists(dir + "/" + kJournalName) && !reaped) {
        reaped = waitpid(pid, &status, WNOHANG) == pid;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
      }
    }
    if (kill % 3 != 0 && !reaped) {
      std::this_thread::sleep_for(std::chrono::microseconds(rng() % (length.count() * 3 / 2 + 1)));
      (void)::kill(pid, SIGKILL);
    }
    if (!reaped) {
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
    }
    const bool ended = WIFEXITED(status);
    if (ended) {
      EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    if (kill % 3 == 0) {
      length =
          std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
      ASSERT_TRUE(ended);
    }
    inChange += std::filesystem::exists(dir + "/" + kJournalName);
    const Notes found = notesIn(dir);
    if (::testing::Test::HasFailure()) return;
    if (found == import.after) {
      ++(ended ? endedFirst : whole);
      notes = import.after;
    } else {
      ASSERT_FALSE(ended) << "an import that ended is not in the notes";
      ASSERT_TRUE(found == notes) << "the notes hold part of the killed import";
      ++undone;
    }
  }
  std::printf(
      "%d imports of up to %d notes (one takes %lld us) killed at random: %d in the middle of the change; "
      "%d undone, %d done just before the kill, %d ended before it\n",
      kKills, kNewNotesPerImport + kReplacedPerImport, static_cast<long long>(length.count()), inChange,
      undone, whole, endedFirst);
  // Many kills came in the middle of a change, not only before or after one.
  EXPECT_GE(inChange, kKills / 10);
  EXPECT_GE(endedFirst, kKills / 3);
}

}  // namespace
}  // namespace tolvar::testing
