// The note store against a model of what it holds: runs of random operations
// over a few subjects and verses, so that notes share verses and subjects
// come back after being deleted, with every answer of the store compared with
// the model's and the files checked after each step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/fixtures/fixtures.h"
#include "userdb/note_store.h"

namespace tolvar {
namespace {

using testing::RecordingNotice;
using testing::TempFolder;

struct CanonicalOrder {
  bool operator()(const VerseRef& a, const VerseRef& b) const { return less(a, b); }
};

std::string describe(const VerseRef& v) {
  return std::to_string(v.book) + ":" + std::to_string(v.chapter) + ":" + std::to_string(v.verse);
}

// What the store should hold: each note's text and verses, and the notes of
// each verse in the order the store gives them, the latest attached first.
// A stored note with no verse yet is kept until its last verse is detached.
struct Model {
  struct Note {
    std::string text;
    std::set<VerseRef, CanonicalOrder> verses;
  };
  std::map<std::string, Note> notes;
  std::map<VerseRef, std::vector<std::string>, CanonicalOrder> atVerse;

  void store(const std::string& subject, const std::string& text) { notes[subject].text = text; }

  bool attach(const VerseRef& verse, const std::string& subject) {
    auto note = notes.find(subject);
    if (note == notes.end() || !note->second.verses.insert(verse).second) return false;
    std::vector<std::string>& here = atVerse[verse];
    here.insert(here.begin(), subject);
    return true;
  }

  bool detach(const VerseRef& verse, const std::string& subject) {
    auto note = notes.find(subject);
    if (note == notes.end() || note->second.verses.erase(verse) == 0) return false;
    std::vector<std::string>& here = atVerse[verse];
    here.erase(std::find(here.begin(), here.end(), subject));
    if (note->second.verses.empty()) notes.erase(note);
    return true;
  }

  std::vector<std::string> subjectsAt(const VerseRef& verse) const {
    auto it = atVerse.find(verse);
    return it == atVerse.end() ? std::vector<std::string>{} : it->second;
  }
};

// Subjects that differ only in case, that fill all 39 characters and differ
// in the last, and one beginning with a byte above 127; then numbered ones.
std::vector<std::string> subjectPool(std::size_t n) {
  std::vector<std::string> pool{"Grace",
                                "grace",
                                "GRACE",
                                "Faith",
                                "faith",
                                "Hope of glory",
                                std::string(38, 'S') + "a",
                                std::string(38, 'S') + "b",
                                std::string(kMaxSubjectLength, 's'),
                                "\xC3\x84gypten",
                                "Z",
                                "Love"};
  for (int i = 0; pool.size() < n; ++i) pool.push_back("Topic " + std::to_string(i));
  pool.resize(n);
  return pool;
}

// Neighbouring verses, the first and the last of the Bible.
std::vector<VerseRef> versePool(std::size_t n) {
  std::vector<VerseRef> pool{{43, 3, 16}, {43, 3, 17}, {1, 1, 1},  {66, 22, 21}, {19, 119, 176},
                             {45, 3, 24}, {45, 3, 23}, {40, 1, 1}, {62, 1, 1},   {19, 23, 1}};
  pool.resize(n);
  return pool;
}

// The first answer of the store that differs from the model's, or "".
std::string difference(NoteStore& store, const Model& model, const std::vector<std::string>& subjects,
                       const std::vector<VerseRef>& verses) {
  std::string file, problem;
  if (!store.checkFiles(file, problem)) return "checkFiles: " + file + ": " + problem;
  std::vector<std::string> all;
  for (const auto& [subject, note] : model.notes) all.push_back(subject);
  if (store.subjects() != all) return "subjects()";
  for (std::size_t k = 0; k <= all.size(); ++k) {
    std::string subject = "stale";
    const bool there = store.subjectAt(static_cast<std::int32_t>(k), subject);
    if (there != (k < all.size()) || subject != (there ? all[k] : "")) {
      return "subjectAt(" + std::to_string(k) + ") gave " + subject;
    }
  }
  for (const std::string& s : subjects) {
    auto found = model.notes.find(s);
    const bool held = found != model.notes.end();
    const NotePosition note = store.findSubject(s);
    if ((note != 0) != held) return "findSubject(" + s + ")";
    std::string subject = "stale", text = "stale";
    if (store.readNote(note, &text, subject) != held || subject != (held ? s : "") ||
        text != (held ? found->second.text : "")) {
      return "readNote(findSubject(" + s + "))";
    }
    subject = s;
    text = "stale";
    if (store.loadNote(subject, text) != held || subject != (held ? s : "") ||
        text != (held ? found->second.text : "")) {
      return "loadNote(" + s + ")";
    }
    std::vector<VerseRef> expected;
    if (held) expected.assign(found->second.verses.begin(), found->second.verses.end());
    const std::int32_t count = store.countVersesOfNote(s);
    if (count != static_cast<std::int32_t>(expected.size())) {
      return "countVersesOfNote(" + s + ") = " + std::to_string(count);
    }
    if (store.versesOfNote(s) != expected) return "versesOfNote(" + s + ")";
  }
  for (const VerseRef& v : verses) {
    const std::vector<std::string> expected = model.subjectsAt(v);
    const std::int32_t count = store.countNotesAtVerse(v);
    if (count != static_cast<std::int32_t>(expected.size())) {
      return "countNotesAtVerse(" + describe(v) + ") = " + std::to_string(count);
    }
    if (store.notesAtVerse(v) != expected) return "notesAtVerse(" + describe(v) + ")";
  }
  return "";
}

// A text of one of the lengths a note has: empty, a line or two, a page, or
// several of the store's buffers; any bytes.
std::string randomText(std::mt19937& rng) {
  const unsigned kind = rng() % 10;
  const std::size_t length = kind == 0  ? 0
                             : kind < 7 ? 1 + rng() % 80
                             : kind < 9 ? 200 + rng() % 1000
                                        : 2000 + rng() % 3000;
  std::string text(length, '\0');
  for (char& c : text) c = static_cast<char>(rng() % 256);
  return text;
}

// A run: its seed, the sizes of the pools, its length, and the shares (in
// percent) of stores, attaches and detaches; the rest of the steps reopen the
// store.
struct ModelRun {
  std::uint32_t seed;
  std::size_t subjects;
  std::size_t verses;
  int steps;
  unsigned stores, attaches, detaches;
};

void PrintTo(const ModelRun& run, std::ostream* out) {
  *out << "seed " << run.seed << ", " << run.subjects << " subjects, " << run.verses << " verses";
}

class NoteStoreModel : public ::testing::TestWithParam<ModelRun> {};

TEST_P(NoteStoreModel, AnswersAsTheModelAfterEveryStep) {
  const ModelRun run = GetParam();
  TempFolder folder;
  RecordingNotice messages;
  ScopedNotice scoped(messages);
  const std::vector<std::string> subjects = subjectPool(run.subjects);
  const std::vector<VerseRef> verses = versePool(run.verses);
  std::mt19937 rng(run.seed);
  Model model;
  NoteStore store;
  ASSERT_TRUE(store.openStore("."));
  for (int step = 0; step < run.steps; ++step) {
    const std::string& subject = subjects[rng() % subjects.size()];
    const VerseRef verse = verses[rng() % verses.size()];
    const unsigned op = rng() % 100;
    std::string done;
    if (op < run.stores) {
      const std::string text = randomText(rng);
      done = "storeNote(" + subject + ", " + std::to_string(text.size()) + " bytes)";
      ASSERT_EQ(store.storeNote(subject, text), StoreResult::stored) << done;
      model.store(subject, text);
    } else if (op < run.stores + run.attaches) {
      done = "attachBySubject(" + describe(verse) + ", " + subject + ")";
      ASSERT_EQ(store.attachBySubject(verse, subject), model.attach(verse, subject)) << done;
    } else if (op < run.stores + run.attaches + run.detaches) {
      // Half of the detaches take a pair that is attached.
      std::string s = subject;
      VerseRef v = verse;
      if (op % 2 == 0 && !model.notes.empty()) {
        auto note = std::next(model.notes.begin(), static_cast<long>(rng() % model.notes.size()));
        if (!note->second.verses.empty()) {
          s = note->first;
          v = *std::next(note->second.verses.begin(), static_cast<long>(rng() % note->second.verses.size()));
        }
      }
      done = "detachVerse(" + describe(v) + ", " + s + ")";
      ASSERT_EQ(store.detachVerse(v, s), model.detach(v, s)) << done;
    } else {
      done = "reopen";
      store.closeStore();
      ASSERT_TRUE(store.openStore("."));
    }
    ASSERT_EQ(difference(store, model, subjects, verses), "") << "step " << step << " after " << done;
    // The notes of the verse and the verses of the subject of this step.
    ASSERT_EQ(store.notesAtVerse(verse), model.subjectsAt(verse)) << "step " << step;
    std::vector<VerseRef> expected;
    if (model.notes.count(subject)) {
      const auto& verses = model.notes.at(subject).verses;
      expected.assign(verses.begin(), verses.end());
    }
    ASSERT_EQ(store.versesOfNote(subject), expected) << "step " << step;
  }
  store.closeStore();
  ASSERT_TRUE(store.openStore(".", HeapAccess::readOnly));
  EXPECT_EQ(difference(store, model, subjects, verses), "");
  EXPECT_EQ(messages.messages, std::vector<std::string>{});
}

// Enough pairs that the verse indexes span several pages; a few notes that
// come and go; many notes on few verses, where the notes of one verse fill
// several index pages.
INSTANTIATE_TEST_SUITE_P(Seeds, NoteStoreModel,
                         ::testing::Values(ModelRun{1, 16, 10, 1000, 12, 55, 30},
                                           ModelRun{20240601, 12, 6, 1000, 20, 40, 37},
                                           ModelRun{7, 90, 2, 850, 32, 65, 2}));

}  // namespace
}  // namespace tolvar
