// Putting a built data set into its folder: the alternating sets of book file
// names, the user's files left alone, and a folder left exactly as it was
// when any step fails or the build is killed, also as the build command
// reports it and as the real program meets a file-size limit.
#include "tools/index/data_folder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/concordance.h"
#include "core/file_rewrite.h"
#include "core/word_offsets.h"
#include "tests/fixtures/fixtures.h"
#include "tools/index/build_command.h"
#include "tools/index/indexer.h"

namespace tolvar {
namespace {

namespace fs = std::filesystem;
using testing::FatalTrap;
using testing::FaultyFileSystem;
using testing::readFile;
using testing::TempFolder;
using testing::writeFile;

const std::vector<std::string> kOldText = {"Gen 1:1 In the beginning.", "Gen 1:2 And the earth.",
                                           "Rev 1:1 Amen."};
const std::vector<std::string> kNewText = {"Gen 1:1 Now these are the names.", "Ex 1:1 And Joseph died.",
                                           "Rev 1:1 Grace be with you."};

// Everything in a folder: files with their bytes, subfolders as "<folder>".
using Snapshot = std::map<std::string, std::string>;

Snapshot snapshot(const std::string& dir) {
  Snapshot s;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    const std::string name = e.path().filename().string();
    if (e.is_directory()) {
      s[name] = "<folder>";
    } else {
      std::vector<std::uint8_t> bytes = readFile(e.path().string());
      s[name] = std::string(bytes.begin(), bytes.end());
    }
  }
  return s;
}

// Makes dir hold exactly what s holds.
void restore(const std::string& dir, const Snapshot& s) {
  fs::remove_all(dir);
  fs::create_directory(dir);
  for (const auto& [name, bytes] : s) {
    if (bytes == "<folder>") {
      fs::create_directory(dir + "/" + name);
    } else {
      writeFile(dir + "/" + name, bytes);
    }
  }
}

// The user's own files in the working folder, which a build must not touch.
void addUserFiles(const std::string& dir) {
  for (const char* name : {"tolvar.qck", "tolvar.dat", "tolvar.idx", "tolvar.sbx", "tolvar.spx",
                           "marnoth.hlp", "notes.out", "b1", "bible.ind.old"}) {
    writeFile(dir + "/" + name, std::string("user file ") + name);
  }
  fs::create_directory(dir + "/mine");
}

// The book file names the data set in dir lists ("" when it cannot be read).
std::vector<std::string> listedBooks(const std::string& dir) {
  std::vector<std::uint8_t> ind = readFile(dir + "/bible.ind");
  std::vector<std::string> names;
  if (!parseBookFileList(ind.data(), ind.size(), names)) names.clear();
  return names;
}

// Whether the bible.ofs in dir is the companion of the bible.ind there.
bool companionMatches(const std::string& dir) {
  const std::vector<std::uint8_t> index = readFile(dir + "/bible.ind");
  const std::vector<std::uint8_t> offsets = readFile(dir + "/bible.ofs");
  VocabularyHead head;
  return readVocabularyHead(index.data(), index.size(), head) &&
         matchWordOffsets(offsets.data(), offsets.size(), index.data(), index.size(), head);
}

// A snapshot without the companion of bible.ind.
Snapshot withoutCompanion(Snapshot s) {
  s.erase("bible.ofs");
  return s;
}

// Every verse of the data set in dir as "<book> <chapter>:<verse> <text>",
// read with the core readers (the text without spaces); a fatal error
// fails the test.
std::vector<std::string> decodeAll(const std::string& dir) {
  const std::string back = fs::current_path().string();
  fs::current_path(dir);
  std::vector<std::string> out;
  FatalTrap trap;
  const std::string fatal = trap.fatalMessage([&] {
    MemoryAccount account;
    Concordance c(account);
    c.startUp();
    for (int book = 1; book <= kBookTableSize; ++book) {
      for (int chapter = 1; chapter <= 255; ++chapter) {
        VerseRef first{static_cast<std::uint8_t>(book), static_cast<std::uint8_t>(chapter), 1};
        if (c.text().readVerse(first, VerseCheck::checked) == nullptr) break;
        for (int verse = 1; verse <= 255; ++verse) {
          VerseRef ref{static_cast<std::uint8_t>(book), static_cast<std::uint8_t>(chapter),
                       static_cast<std::uint8_t>(verse)};
          const std::uint8_t* p = c.text().readVerse(ref, VerseCheck::checked);
          if (p == nullptr) break;
          std::string text, separators;
          int code = 0;
          while (WordRecord* w = c.text().nextWord(p, separators, code)) {
            text += separators;
            separators.clear();
            appendWordText(*w, code, text);
          }
          text += separators;
          out.push_back(std::string(bookAbbreviations[book - 1]) + " " + std::to_string(chapter) + ":" +
                        std::to_string(verse) + " " + text);
        }
      }
    }
  });
  fs::current_path(back);
  EXPECT_EQ(fatal, "") << dir;
  return out;
}

// The verse lines as decodeAll gives them (spaces dropped from the text).
std::vector<std::string> decoded(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& line : lines) {
    std::size_t text = line.find(' ', line.find(' ') + 1);
    std::string t = line.substr(text + 1);
    t.erase(std::remove(t.begin(), t.end(), ' '), t.end());
    out.push_back(line.substr(0, text + 1) + t);
  }
  return out;
}

bool build(const std::vector<std::string>& lines, const std::string& dir, std::string& error) {
  return buildIndexFromLines(lines, dir, error);
}

TEST(DataFolder, BuildsTakeTurnsBetweenTwoSetsOfNamesAndLeaveTheUserFilesAlone) {
  TempFolder folder;
  addUserFiles(".");
  const Snapshot user = snapshot(".");
  std::string error;
  const std::vector<std::string>* texts[] = {&kOldText, &kNewText, &kOldText, &kNewText};
  const char letters[] = {'b', 'c', 'b', 'c'};
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(build(*texts[round], ".", error)) << error;
    EXPECT_EQ(error, "");
    std::vector<std::string> expected;
    for (int book = 1; book <= kBookTableSize; ++book) expected.push_back(bookFileName(letters[round], book));
    EXPECT_EQ(listedBooks("."), expected);
    // The folder: the user's files as they were, bible.ind, its companion
    // and the listed book files, nothing else (the other set is gone, no
    // temporary file).
    Snapshot now = snapshot(".");
    for (const auto& [name, bytes] : user) EXPECT_EQ(now[name], bytes) << name;
    EXPECT_EQ(now.size(), user.size() + 2 + kBookTableSize);
    EXPECT_EQ(now.count("bible.ind"), 1u);
    EXPECT_TRUE(companionMatches(".")) << round;
    for (const std::string& name : expected) EXPECT_EQ(now.count(name), 1u) << name;
    EXPECT_EQ(decodeAll("."), decoded(*texts[round]));
  }
}

TEST(DataFolder, NamesTakenInTheFolderAreAvoided) {
  TempFolder folder;
  std::string error;
  ASSERT_TRUE(build(kOldText, ".", error)) << error;
  // Files of the user that happen to have the names of the other set and of
  // the temporary bible.ind.
  writeFile("c17", std::string_view("mine"));
  writeFile("bible.ind.tmp", std::string_view("mine too"));
  ASSERT_TRUE(build(kNewText, ".", error)) << error;
  EXPECT_EQ(listedBooks(".").front(), "d01");
  EXPECT_EQ(readFile("c17"), (std::vector<std::uint8_t>{'m', 'i', 'n', 'e'}));
  EXPECT_EQ(snapshot(".")["bible.ind.tmp"], "mine too");
  EXPECT_FALSE(fs::exists("b01"));
  for (const auto& [name, bytes] : snapshot("."))
    EXPECT_TRUE(name == "bible.ind.tmp" || name.rfind("bible.ind.tmp", 0) != 0) << name << " left";
  EXPECT_EQ(decodeAll("."), decoded(kNewText));
}

// The temporary names cannot be guessed: files put under every name of the
// form "bible.ind.tmp", "bible.ind.tmp1", ... "bible.ofs.tmp99" neither stop
// a build nor are touched by it, and nothing of the build is left.
TEST(DataFolder, PlantedTemporaryNamesDoNotStopABuild) {
  TempFolder folder;
  std::string error;
  ASSERT_TRUE(build(kOldText, ".", error)) << error;
  for (const char* base : {kIndexTempName, kWordOffsetsTempName}) {
    for (int k = 0; k < kMaxIndexTempNames; ++k)
      writeFile(std::string(base) + (k == 0 ? "" : std::to_string(k)), std::string_view("planted"));
  }
  const Snapshot planted = snapshot(".");
  ASSERT_TRUE(build(kNewText, ".", error)) << error;
  const Snapshot after = snapshot(".");
  for (const auto& [name, bytes] : after) {
    if (name.rfind("bible.", 0) == 0 && name.find(".tmp") != std::string::npos) {
      ASSERT_EQ(planted.count(name), 1u) << name << " left by the build";
      EXPECT_EQ(bytes, "planted") << name;
    }
  }
  EXPECT_EQ(listedBooks(".").front(), "c01");
}

TEST(DataFolder, ADamagedBibleIndIsReplacedAndNothingElseRemoved) {
  TempFolder folder;
  writeFile("b01", std::string_view("not listed by a whole list"));
  writeFile("bible.ind", std::vector<std::uint8_t>{66, 0, 'b', '0', '1', 0, 'b', '0'});
  std::string error;
  ASSERT_TRUE(build(kNewText, ".", error)) << error;
  EXPECT_EQ(listedBooks(".").front(), "c01");
  EXPECT_EQ(snapshot(".")["b01"], "not listed by a whole list");
  EXPECT_EQ(decodeAll("."), decoded(kNewText));
}

// The starting points of the failure tests: a folder that does not exist
// yet, and folders with the user's files and a whole old data set in either
// set of names.
struct Start {
  const char* what;
  int oldBuilds;  // 0: no folder
};
const Start kStarts[] = {{"no folder yet", 0}, {"old set b", 1}, {"old set c", 2}};

void prepare(const Start& start, const std::string& dir) {
  if (start.oldBuilds == 0) return;
  fs::create_directory(dir);
  addUserFiles(dir);
  std::string error;
  for (int i = 0; i < start.oldBuilds; ++i) ASSERT_TRUE(build(kOldText, dir, error)) << error;
}

TEST(DataFolder, AFailureAtAnyStepLeavesTheFolderExactlyAsItWas) {
  struct Kind {
    const char* what;
    int FaultyFileSystem::*failAfter;
  } kinds[] = {
      {"open", &FaultyFileSystem::failOpensAfter},
      {"read", &FaultyFileSystem::failReadsAfter},
      {"write", &FaultyFileSystem::failWritesAfter},
      {"sync", &FaultyFileSystem::failSyncsAfter},
      {"close", &FaultyFileSystem::failClosesAfter},
      {"rename", &FaultyFileSystem::failRenamesAfter},
      {"make folder", &FaultyFileSystem::failFolderMakesAfter},
      {"list folder", &FaultyFileSystem::failFolderListsAfter},
  };
  for (const Start& start : kStarts) {
    for (const Kind& kind : kinds) {
      SCOPED_TRACE(std::string(start.what) + ", failing " + kind.what);
      TempFolder folder;
      const std::string dir = folder.file("data");
      prepare(start, dir);
      const bool existed = fs::exists(dir);
      const Snapshot before = snapshot(dir);
      // Fail the first call of the kind, then the second, ... until the
      // build gets past every call of the kind that comes before the switch.
      int failures = 0;
      for (int n = 0;; ++n) {
        ASSERT_LT(n, 1000);
        FaultyFileSystem faulty;
        faulty.realSync = false;
        faulty.*kind.failAfter = n;
        std::string error;
        bool built;
        {
          ScopedFileSystem scoped(faulty);
          built = build(kNewText, dir, error);
        }
        if (built) {
          // Past the switch: the new set is in place, at most with a warning,
          // and with its companion unless the warning is about that.
          EXPECT_EQ(decodeAll(dir), decoded(kNewText)) << n;
          EXPECT_TRUE(companionMatches(dir) || error.find("bible.ofs") != std::string::npos) << n << error;
          break;
        }
        ++failures;
        EXPECT_NE(error, "") << n;
        ASSERT_EQ(fs::exists(dir), existed) << n << ": " << error;
        ASSERT_EQ(snapshot(dir), before) << n << ": " << error;
      }
      // Every kind but reads (of the old bible.ind) and folder creation
      // happens before the switch in every start.
      if (kind.failAfter != &FaultyFileSystem::failReadsAfter &&
          kind.failAfter != &FaultyFileSystem::failFolderMakesAfter) {
        EXPECT_GT(failures, 0);
      }
      // The 66 book files, bible.ind and bible.ofs are each written, synced
      // and closed.
      if (kind.failAfter == &FaultyFileSystem::failWritesAfter) {
        EXPECT_EQ(failures, kBookTableSize + 2);
      }
      if (kind.failAfter == &FaultyFileSystem::failSyncsAfter) {
        EXPECT_EQ(failures, kBookTableSize + 3);
      }
    }
  }
}

// tolvar-index build with each write, sync, rename and close failing in
// turn, into a new folder and over an old set: the command fails with a line
// that names the input and leaves the folder exactly as it was, or, for a
// call after the switch, succeeds with a warning and the new set in place.
// Either way the next build works.
TEST(DataFolder, EveryFailingCallOfTheBuildCommandLeavesTheOldSetOrTheNew) {
  for (const Start& start : {kStarts[0], kStarts[1]}) {
    SCOPED_TRACE(start.what);
    TempFolder folder;
    std::string text;
    for (const std::string& line : kNewText) text += line + "\n";
    writeFile("new.txt", text);
    const std::string dir = folder.file("data");
    prepare(start, dir);
    const bool existed = fs::exists(dir);
    const Snapshot before = snapshot(dir);
    {
      testing::CapturedStandardError err;
      ASSERT_EQ(runBuildCommand("new.txt", dir), 0) << err.text();
    }
    ASSERT_EQ(decodeAll(dir), decoded(kNewText));
    const Snapshot after = snapshot(dir);
    for (const testing::FileCall kind : testing::kSaveCalls) {
      const int failures = testing::failEachCallInTurn(kind, [&](FaultyFileSystem& faulty, int) {
        restore(dir, before);
        if (!existed) fs::remove_all(dir);
        faulty.realSync = false;
        int status = -1;
        std::string messages;
        {
          testing::CapturedStandardError err;
          ScopedFileSystem scoped(faulty);
          status = runBuildCommand("new.txt", dir);
          messages = err.text();
        }
        if (!faulty.nthFailed()) {
          EXPECT_EQ(status, 0);
          EXPECT_EQ(messages, "");
          EXPECT_EQ(snapshot(dir), after);
          return;
        }
        if (status == kBuildFailed) {
          EXPECT_EQ(messages.rfind("tolvar-index: new.txt: cannot ", 0), 0u) << messages;
          EXPECT_EQ(std::count(messages.begin(), messages.end(), '\n'), 1) << messages;
          EXPECT_EQ(fs::exists(dir), existed);
          EXPECT_EQ(snapshot(dir), before) << messages;
        } else {
          EXPECT_EQ(status, 0);
          EXPECT_EQ(messages.rfind("tolvar-index: warning: cannot ", 0), 0u) << messages;
          // The companion's rename, the one step after the switch that can
          // leave it out: the old set's companion (which does not match) or
          // none is left, and the temporary one is gone.
          if (messages.find("bible.ofs") != std::string::npos) {
            EXPECT_EQ(withoutCompanion(snapshot(dir)), withoutCompanion(after)) << messages;
            EXPECT_FALSE(companionMatches(dir));
          } else {
            EXPECT_EQ(snapshot(dir), after) << messages;
          }
        }
        FaultyFileSystem sound;
        sound.realSync = false;
        testing::CapturedStandardError err;
        ScopedFileSystem scoped(sound);
        EXPECT_EQ(runBuildCommand("new.txt", dir), 0) << err.text();
        EXPECT_EQ(decodeAll(dir), decoded(kNewText));
        EXPECT_EQ(snapshot(dir).size(), after.size());  // the user's files and one set
      });
      // 66 book files, bible.ind and bible.ofs are written, synced and
      // closed; the folder is synced and closed twice; bible.ind and
      // bible.ofs are renamed into place; the input is closed, and so is the
      // old bible.ind after its book file list was read.
      const int expected = kind == testing::FileCall::write    ? kBookTableSize + 2
                           : kind == testing::FileCall::sync   ? kBookTableSize + 4
                           : kind == testing::FileCall::rename ? 2
                                                               : kBookTableSize + 5 + (existed ? 1 : 0);
      EXPECT_EQ(failures, expected) << testing::fileCallName(kind);
    }
  }
}

// The folder's sync failing at each of its steps: before the switch (the
// first sync) the build fails with the step's own words and leaves the folder
// as it was; after it (the second), the new set is in place with them as a
// warning.
TEST(DataFolder, AFailedFolderSyncSaysWhichStepFailed) {
  struct Case {
    testing::FileCall kind;
    const char* words;  // what the message says before ": Input/output error"
  };
  const Case cases[] = {
      {testing::FileCall::open, "cannot open the folder DIR"},
      {testing::FileCall::sync, "cannot write the folder DIR to the disk"},
      {testing::FileCall::close, "cannot close the folder DIR"},
  };
  for (const Case& c : cases) {
    for (const int n : {1, 2}) {
      SCOPED_TRACE(std::string(testing::fileCallName(c.kind)) +
                   (n == 1 ? ", before the switch" : ", after it"));
      TempFolder folder;
      const std::string dir = folder.file("data");
      prepare(kStarts[1], dir);
      const Snapshot before = snapshot(dir);
      std::string message = c.words;
      message.replace(message.find("DIR"), 3, dir);
      message += ": ";
      message += std::strerror(EIO);
      FaultyFileSystem faulty;
      faulty.realSync = false;
      faulty.failNth(c.kind, n, testing::CountedFiles::folders);
      std::string error;
      bool built;
      {
        ScopedFileSystem scoped(faulty);
        built = build(kNewText, dir, error);
      }
      EXPECT_TRUE(faulty.nthFailed());
      EXPECT_EQ(built, n == 2);
      EXPECT_EQ(error, message);
      if (n == 1) {
        EXPECT_EQ(snapshot(dir), before);
      } else {
        EXPECT_EQ(decodeAll(dir), decoded(kNewText));
      }
    }
  }
}

TEST(DataFolder, FailuresAfterTheSwitchAreWarnings) {
  TempFolder folder;
  addUserFiles(".");
  std::string error;
  ASSERT_TRUE(build(kOldText, ".", error)) << error;
  FaultyFileSystem faulty;
  faulty.realSync = false;
  faulty.failRemovesAfter = 0;
  {
    ScopedFileSystem scoped(faulty);
    ASSERT_TRUE(build(kNewText, ".", error));
  }
  EXPECT_NE(error.find("cannot remove the old book file ./b01"), std::string::npos) << error;
  EXPECT_EQ(listedBooks(".").front(), "c01");
  EXPECT_EQ(decodeAll("."), decoded(kNewText));
}

// A file system that kills its process when the call numbered killAt is made.
struct KillingFileSystem : PosixFileSystem {
  int calls = 0;
  int killAt = -1;
  void count() {
    if (++calls == killAt) ::raise(SIGKILL);
  }
  FileHandle open(const std::string& path, unsigned flags) override {
    return count(), PosixFileSystem::open(path, flags);
  }
  long read(FileHandle h, void* d, std::size_t n) override { return count(), PosixFileSystem::read(h, d, n); }
  long write(FileHandle h, const void* s, std::size_t n) override {
    return count(), PosixFileSystem::write(h, s, n);
  }
  bool close(FileHandle h) override { return count(), PosixFileSystem::close(h); }
  bool remove(const std::string& p) override { return count(), PosixFileSystem::remove(p); }
  bool rename(const std::string& a, const std::string& b) override {
    return count(), PosixFileSystem::rename(a, b);
  }
  bool sync(FileHandle) override { return count(), true; }
  bool makeFolder(const std::string& p) override { return count(), PosixFileSystem::makeFolder(p); }
  bool removeFolder(const std::string& p) override { return count(), PosixFileSystem::removeFolder(p); }
  bool listFolder(const std::string& p, std::vector<std::string>& n) override {
    return count(), PosixFileSystem::listFolder(p, n);
  }
};

TEST(DataFolder, ABuildKilledAtAnyCallLeavesOneWholeSet) {
  TempFolder folder;
  const std::string dir = folder.file("data");
  prepare(kStarts[1], dir);
  const Snapshot before = snapshot(dir);
  const std::vector<std::string> oldBooks = listedBooks(dir);
  // The folder after a whole build, for comparison.
  std::string error;
  ASSERT_TRUE(build(kNewText, dir, error)) << error;
  const Snapshot after = snapshot(dir);
  restore(dir, before);
  int kills = 0;
  for (int killAt = 1;; ++killAt) {
    ASSERT_LT(killAt, 2000);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      KillingFileSystem killing;
      killing.killAt = killAt;
      setFileSystem(&killing);
      std::string childError;
      ::_exit(buildIndexFromLines(kNewText, dir, childError) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (WIFEXITED(status)) {
      EXPECT_EQ(WEXITSTATUS(status), 0);
      EXPECT_EQ(snapshot(dir), after);
      break;
    }
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << killAt;
    ++kills;
    // bible.ind and the files it lists are the old set or the new one; the
    // user's files are as they were; other files may be left by the kill.
    Snapshot now = snapshot(dir);
    const Snapshot& whole = now["bible.ind"] == before.at("bible.ind") ? before : after;
    ASSERT_EQ(now["bible.ind"], whole.at("bible.ind")) << killAt;
    for (const std::string& name : listedBooks(dir))
      ASSERT_EQ(now[name], whole.at(name)) << killAt << " " << name;
    for (const auto& [name, bytes] : before) {
      if (name != "bible.ind" && name != "bible.ofs" &&
          std::find(oldBooks.begin(), oldBooks.end(), name) == oldBooks.end()) {
        ASSERT_EQ(now[name], bytes) << killAt << " " << name;
      }
    }
    // The companion is the old one or the new one, whichever set is in place.
    ASSERT_TRUE(now["bible.ofs"] == before.at("bible.ofs") || now["bible.ofs"] == after.at("bible.ofs"))
        << killAt;
    ASSERT_EQ(decodeAll(dir), decoded(&whole == &before ? kOldText : kNewText)) << killAt;
    restore(dir, before);
  }
  EXPECT_GT(kills, 4 * kBookTableSize);
}

// A verse text whose files differ in size: a short Genesis, a longer Exodus
// and Leviticus of many words, each used once, so that bible.ind is larger
// than any book file.
std::vector<std::string> unevenText() {
  std::vector<std::string> lines;
  for (int v = 1; v <= 12; ++v)
    lines.push_back("Gen 1:" + std::to_string(v) + " In the beginning God created the heaven and the earth.");
  for (int v = 1; v <= 40; ++v)
    lines.push_back("Ex 1:" + std::to_string(v) + " Now these are the names of the children of Israel.");
  for (int v = 1; v <= 20; ++v) {
    std::string line = "Lev 1:" + std::to_string(v);
    for (int w = 0; w < 20; ++w) {
      line += " w";
      for (int n = v * 20 + w, k = 0; k < 3; ++k, n /= 26) line += static_cast<char>('a' + n % 26);
    }
    lines.push_back(line);
  }
  return lines;
}

// tolvar-index build over an old set under a file-size limit that a write
// of the new set runs into: the first book file, a later one, bible.ind.
// (bible.ofs, 4 bytes a word, is always smaller than bible.ind, so a limit
// stops bible.ind first; the failing write of bible.ofs is tested through
// the faulty file system above.) The program says which file it could not
// write and why, fails, and leaves the folder byte for byte as it was; the
// next build without the limit works.
TEST(DataFolder, TheBuildCommandUnderAFileSizeLimitLeavesTheFolderAsItWas) {
  TempFolder folder;
  const std::vector<std::string> text = unevenText();
  std::string input;
  for (const std::string& line : text) input += line + "\n";
  writeFile("new.txt", input);
  // The sizes of the new set's files, in the order the build writes them.
  std::string error;
  ASSERT_TRUE(build(text, "sizes", error)) << error;
  std::vector<std::pair<std::string, std::uintmax_t>> written;
  std::uintmax_t largestBook = 0;
  for (int book = 1; book <= kBookTableSize; ++book) {
    const std::uintmax_t size = fs::file_size(folder.file("sizes/" + bookFileName('b', book)));
    written.emplace_back(bookFileName('c', book), size);
    largestBook = std::max(largestBook, size);
  }
  written.emplace_back(kIndexTempName, fs::file_size(folder.file("sizes/bible.ind")));
  ASSERT_GT(written.back().second, largestBook);
  const std::uintmax_t firstBook = written.front().second;
  // What a limit stops: the first file written that is larger than it.
  const auto stoppedAt = [&](std::uintmax_t limit) {
    for (const auto& [name, size] : written) {
      if (size > limit) return name;
    }
    return std::string();
  };
  // Room for the message in the captured standard error, which is limited too.
  constexpr std::uintmax_t kMessageRoom = 200;
  ASSERT_GT(firstBook, kMessageRoom);
  const std::uintmax_t limits[] = {kMessageRoom, firstBook, largestBook};
  ASSERT_EQ(stoppedAt(limits[0]), "c01");
  ASSERT_NE(stoppedAt(limits[1]), "c01");
  ASSERT_EQ(stoppedAt(limits[1]).front(), 'c');
  ASSERT_EQ(stoppedAt(limits[2]), kIndexTempName);

  const std::string dir = "data";  // in the test's folder, where the program runs
  prepare(kStarts[1], dir);
  const Snapshot before = snapshot(dir);
  for (const std::uintmax_t limit : limits) {
    SCOPED_TRACE("limit " + std::to_string(limit) + " bytes");
    const testing::ProgramRun run =
        testing::runProgram({TOLVAR_INDEX_PROGRAM, "build", "new.txt", dir}, folder.path(),
                            {.fileSizeLimit = static_cast<std::int64_t>(limit)});
    EXPECT_EQ(run.status, kBuildFailed) << "-1: ended by a signal; " << run.err;
    // The temporary bible.ind has random letters after its name.
    const std::string name = stoppedAt(limit);
    const std::string head = "tolvar-index: new.txt: cannot write " + dir + "/" + name;
    const std::string tail = std::string(": ") + std::strerror(EFBIG) + "\n";
    const std::size_t drawn = name == kIndexTempName ? kRewriteRandomLength : 0;
    ASSERT_EQ(run.err.size(), head.size() + drawn + tail.size()) << run.err;
    EXPECT_EQ(run.err.substr(0, head.size()), head);
    EXPECT_EQ(run.err.substr(head.size() + drawn), tail);
    EXPECT_EQ(snapshot(dir), before);
  }
  const testing::ProgramRun run =
      testing::runProgram({TOLVAR_INDEX_PROGRAM, "build", "new.txt", dir}, folder.path());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(decodeAll(dir), decoded(text));
}

}  // namespace
}  // namespace tolvar
