// The four files of a notes database as bytes, for the tests that damage,
// copy or compare them; and a small database that has what such tests need:
// verse indexes of several pages, a note whose text spans several of the
// store's buffers, a note with no verse, and free blocks in every file.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/fixtures/fixtures.h"
#include "userdb/note_store.h"

namespace tolvar::testing {

inline const std::vector<std::string>& storeFileNames() {
  static const std::vector<std::string> names{kVerseIndexName, kNoteIndexName, kSubjectIndexName,
                                              kNoteDataName};
  return names;
}

// File name -> content.
using DatabaseBytes = std::map<std::string, std::vector<std::uint8_t>>;

inline DatabaseBytes readDatabase(const std::string& folder = ".") {
  DatabaseBytes files;
  for (const std::string& name : storeFileNames()) files[name] = readFile(folder + "/" + name);
  return files;
}

// Overwrites the files in place and then cuts them to length, rather than
// emptying them first: the file system then has no reason to write them out
// at once, which the tests that put a database back thousands of times feel.
inline void writeDatabase(const DatabaseBytes& files, const std::string& folder = ".") {
  for (const auto& [name, bytes] : files) {
    const int fd = ::open((folder + "/" + name).c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0) << name;
    const auto written = ::pwrite(fd, bytes.data(), bytes.size(), 0);
    const int cut = ::ftruncate(fd, static_cast<off_t>(bytes.size()));
    ::close(fd);
    ASSERT_EQ(written, static_cast<ssize_t>(bytes.size())) << name;
    ASSERT_EQ(cut, 0) << name;
  }
}

// The verses and subjects of the sample database.
inline VerseRef sampleVerse(int i) { return VerseRef{19, 119, static_cast<std::uint8_t>(1 + i)}; }
constexpr int kGraceVerses = 40;
constexpr int kFaithVerses = 30;
constexpr std::size_t kGraceTextLength = 3000;
inline const std::string& longSubject() {
  static const std::string subject(kMaxSubjectLength, 'L');
  return subject;
}

// Builds the sample database in the current folder and closes it: "Grace"
// (a text of 3000 bytes) on Psalm 119:1-40, "Faith" on 119:21-50, "Hope" on
// three verses, the 39-character subject on one, and "Love" on none; and the
// pages and records of notes that came and went.
inline void buildSampleDatabase() {
  NoteStore store;
  ASSERT_TRUE(store.openStore("."));
  std::string graceText(kGraceTextLength, 'g');
  for (std::size_t i = 0; i < graceText.size(); i += 61) graceText[i] = static_cast<char>('A' + i % 26);
  // A page's worth of passing notes first, then passing verses: free pages
  // in every index and free records in the data file.
  for (int i = 0; i < 14; ++i) {
    const std::string subject = "Passing " + std::to_string(i);
    ASSERT_EQ(store.storeNote(subject, "gone"), StoreResult::stored);
    ASSERT_TRUE(store.attachBySubject(sampleVerse(i), subject));
  }
  ASSERT_EQ(store.storeNote("Grace", "a first text"), StoreResult::stored);
  ASSERT_EQ(store.storeNote("Grace", graceText), StoreResult::stored);
  ASSERT_EQ(store.storeNote("Faith", "Hebrews 11\r\n"), StoreResult::stored);
  for (int i = 0; i < 70; ++i)
    ASSERT_TRUE(store.attachBySubject(VerseRef{19, 118, std::uint8_t(1 + i)}, "Faith"));
  for (int i = 0; i < 14; ++i) ASSERT_TRUE(store.detachVerse(sampleVerse(i), "Passing " + std::to_string(i)));
  for (int i = 0; i < 70; ++i)
    ASSERT_TRUE(store.detachVerse(VerseRef{19, 118, std::uint8_t(1 + i)}, "Faith"));
  ASSERT_EQ(store.storeNote("Faith", "Hebrews 11\r\n"), StoreResult::stored);
  for (int i = 0; i < kGraceVerses; ++i) ASSERT_TRUE(store.attachBySubject(sampleVerse(i), "Grace"));
  for (int i = 20; i < 20 + kFaithVerses; ++i) ASSERT_TRUE(store.attachBySubject(sampleVerse(i), "Faith"));
  ASSERT_EQ(store.storeNote("Hope", ""), StoreResult::stored);
  for (int i : {0, 25, 60}) ASSERT_TRUE(store.attachBySubject(sampleVerse(i), "Hope"));
  ASSERT_EQ(store.storeNote(longSubject(), "at the limit"), StoreResult::stored);
  ASSERT_TRUE(store.attachBySubject(sampleVerse(25), longSubject()));
  ASSERT_EQ(store.storeNote("Love", "no verse yet"), StoreResult::stored);
  std::string file, problem;
  ASSERT_TRUE(store.checkFiles(file, problem)) << file << ": " << problem;
  store.closeStore();
}

// A file system that stops changing files after a number of such calls (the
// writes, cuts, deletions and renames), as a kill leaves them: that call and
// every later one fail with EIO. Syncs only count.
struct CutOffFileSystem : FaultyFileSystem {
  CutOffFileSystem() { realSync = false; }
  long write(FileHandle handle, const void* source, std::size_t count) override {
    if (cut()) return fail<long>(-1);
    return FaultyFileSystem::write(handle, source, count);
  }
  bool truncate(FileHandle handle, std::int64_t length) override {
    return !cut() ? FaultyFileSystem::truncate(handle, length) : fail<bool>(false);
  }
  bool remove(const std::string& path) override {
    return !cut() ? FaultyFileSystem::remove(path) : fail<bool>(false);
  }
  bool rename(const std::string& from, const std::string& to) override {
    return !cut() ? FaultyFileSystem::rename(from, to) : fail<bool>(false);
  }
  // Counts a changing call; true when it comes at or after the cut.
  bool cut() { return cutAt >= 0 && changes++ >= cutAt; }
  template <typename T>
  T fail(T result) {
    errno = EIO;
    return result;
  }
  int changes = 0;
  int cutAt = -1;  // -1: never
};

// A note of a database another program that keeps these files may have
// written: subjects that tolvar never gives a new note.
struct ForeignNote {
  std::string subject;
  std::string text;
  std::vector<VerseRef> verses;
};
// In subject order: empty, beginning with a control character, beginning
// with a space; then "Grace"; on Genesis 1:1 and 1:2.
inline const std::vector<ForeignNote>& foreignNotes() {
  static const std::vector<ForeignNote> notes{{"", "E", {{1, 1, 1}}},
                                              {"\x01"
                                               "a",
                                               "Ab",
                                               {{1, 1, 1}, {1, 1, 2}}},
                                              {" b", "Bc", {{1, 1, 2}}},
                                              {"Grace", "Gr", {{1, 1, 1}}}};
  return notes;
}

// Writes the database of foreignNotes into folder: stored under "!", "!a"
// and "!b" (which order as the foreign subjects do), whose bytes are then
// changed in the subject keys and in the text records.
inline void writeForeignSubjects(const std::string& folder = ".") {
  const std::vector<ForeignNote>& notes = foreignNotes();
  const std::string stand[] = {"!", "!a", "!b", "Grace"};
  {
    NoteStore store;
    ASSERT_TRUE(store.openStore(folder));
    for (std::size_t i = 0; i < notes.size(); ++i) {
      ASSERT_EQ(store.storeNote(stand[i], notes[i].text), StoreResult::stored);
      for (const VerseRef& verse : notes[i].verses) ASSERT_TRUE(store.attachBySubject(verse, stand[i]));
    }
  }
  DatabaseBytes files = readDatabase(folder);
  // The keys stand in the root page (at 28) in order, each subject at 5.
  std::vector<std::uint8_t>& keys = files[kSubjectIndexName];
  const std::size_t first = 28 + 14 + 5;
  ASSERT_EQ(keys[first], '!');
  keys[first] = 0;
  ASSERT_EQ(keys[first + kSubjectKeySize], '!');
  keys[first + kSubjectKeySize] = 0x01;
  ASSERT_EQ(keys[first + 2 * kSubjectKeySize], '!');
  keys[first + 2 * kSubjectKeySize] = ' ';
  // A text record: the subject's length, the subject, the text's length and
  // the text.
  std::vector<std::uint8_t>& data = files[kNoteDataName];
  auto record = [&](const std::string& subject, const std::string& text) {
    std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(subject.size())};
    bytes.insert(bytes.end(), subject.begin(), subject.end());
    bytes.push_back(static_cast<std::uint8_t>(text.size()));
    bytes.push_back(0);
    bytes.insert(bytes.end(), text.begin(), text.end());
    const auto at = std::search(data.begin(), data.end(), bytes.begin(), bytes.end());
    EXPECT_NE(at, data.end()) << subject;
    EXPECT_EQ(std::search(at + 1, data.end(), bytes.begin(), bytes.end()), data.end()) << subject;
    return at - data.begin();
  };
  // "!" loses its one character: the text moves up by one.
  const auto empty = record("!", notes[0].text);
  data[empty] = 0;
  data[empty + 1] = static_cast<std::uint8_t>(notes[0].text.size());
  data[empty + 2] = 0;
  std::copy(notes[0].text.begin(), notes[0].text.end(), data.begin() + empty + 3);
  data[empty + 3 + notes[0].text.size()] = 0;
  data[record("!a", notes[1].text) + 1] = 0x01;
  data[record("!b", notes[2].text) + 1] = ' ';
  writeDatabase(files, folder);
}

// What the store answers: each note's text and verses, and the notes of the
// sample verses in their order.
struct Answers {
  std::map<std::string, std::pair<std::string, std::vector<VerseRef>>> notes;
  std::map<int, std::vector<std::string>> notesOfVerse;
  bool operator==(const Answers&) const = default;
};

constexpr int kVersesAsked = 80;

inline Answers answersOf(NoteStore& store) {
  Answers answers;
  for (const std::string& subject : store.subjects()) {
    std::string name = subject, text;
    EXPECT_TRUE(store.loadNote(name, text)) << subject;
    answers.notes[subject] = {text, store.versesOfNote(subject)};
  }
  for (int i = 0; i < kVersesAsked; ++i) {
    answers.notesOfVerse[i] = store.notesAtVerse(sampleVerse(i));
    EXPECT_EQ(store.countNotesAtVerse(sampleVerse(i)),
              static_cast<std::int32_t>(answers.notesOfVerse[i].size()));
  }
  return answers;
}

}  // namespace tolvar::testing
