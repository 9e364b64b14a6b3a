// Benchmarks of the notes database with 10,000 notes on random verses: the
// notes of a verse and the verses of a note, counted and listed as the notes
// menu lists them, all subjects, the notes of two crowded verses, and opening
// the store (which checks all four files), one change on the disk and a batch
// of new notes. The database is built once per run in a temporary folder.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/notice.h"
#include "notes/attachment_list.h"
#include "shell/ui_notice.h"
#include "ui/pick_list.h"
#include "userdb/note_store.h"

namespace tolvar {
namespace {

namespace fs = std::filesystem;

constexpr int kNotes = 10000;
constexpr int kVersesPerNote = 2;
// Two verses that carry many notes besides: John 3:16 every tenth note
// (1,000), Genesis 1:1 every note (10,000).
constexpr VerseRef kTenthCrowdedVerse{43, 3, 16};
constexpr int kTenthCrowd = kNotes / 10;
constexpr VerseRef kFullCrowdedVerse{1, 1, 1};

// Random verses of a plausible shape (the store does not look at the text).
VerseRef randomVerse(std::mt19937& random) {
  return VerseRef{static_cast<std::uint8_t>(1 + random() % kBookTableSize),
                  static_cast<std::uint8_t>(1 + random() % 30), static_cast<std::uint8_t>(1 + random() % 40)};
}

// The database, built on first use and removed at the end of the run.
class NotesDatabase {
 public:
  static NotesDatabase& get() {
    static NotesDatabase database;
    return database;
  }
  ~NotesDatabase() {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  const std::string& folder() const { return folder_; }
  const std::vector<std::string>& subjects() const { return subjects_; }
  const std::vector<VerseRef>& verses() const { return verses_; }
  bool ok() const { return ok_; }

 private:
  NotesDatabase()
      : folder_((fs::temp_directory_path() / ("tolvar-notes-" + std::to_string(::getpid()))).string()) {
    fs::create_directories(folder_);
    std::mt19937 random(20261220);
    for (int i = 0; i < kNotes; ++i) subjects_.push_back("Note " + std::to_string(i));
    // Subjects in random order, as a user would create them.
    std::shuffle(subjects_.begin(), subjects_.end(), random);
    NoteStore store;
    if (!store.openStore(folder_)) return;
    NoteStore::SyncBatch batch(store);
    const std::string text(200, 'x');
    for (std::size_t i = 0; i < subjects_.size(); ++i) {
      const std::string& subject = subjects_[i];
      if (store.storeNote(subject, text) != StoreResult::stored) return;
      for (int v = 0; v < kVersesPerNote; ++v) {
        VerseRef verse = randomVerse(random);
        verses_.push_back(verse);
        (void)store.attachBySubject(verse, subject);
      }
      // A random verse may have been one of these already.
      if (i % 10 == 0) (void)store.attachBySubject(kTenthCrowdedVerse, subject);
      (void)store.attachBySubject(kFullCrowdedVerse, subject);
    }
    ok_ = true;
  }

  std::string folder_;
  std::vector<std::string> subjects_;
  std::vector<VerseRef> verses_;
  bool ok_ = false;
};

// An open store on the database, quiet.
class OpenNotes {
 public:
  explicit OpenNotes(benchmark::State& state) {
    if (!NotesDatabase::get().ok() || !store.openStore(NotesDatabase::get().folder())) {
      state.SkipWithError("the notes database could not be built");
    }
  }
  SilentNotice silent;
  ScopedNotice scoped{silent};
  NoteStore store;
};

void BM_NotesOfVerse(benchmark::State& state) {
  OpenNotes notes(state);
  const auto& verses = NotesDatabase::get().verses();
  std::size_t i = 0;
  for (auto _ : state) {
    const VerseRef& verse = verses[i++ % verses.size()];
    // As the Notes command makes it: the count, then the list.
    benchmark::DoNotOptimize(notes.store.countNotesAtVerse(verse));
    PickList list(kPickListCentre, kPickListCentre, ItemOrder::sorted);
    fillAttachmentList(list, notes.store.notesAtVerse(verse));
    benchmark::DoNotOptimize(list.items().front());
  }
}
BENCHMARK(BM_NotesOfVerse);

void BM_CountNotesOfVerse(benchmark::State& state) {
  OpenNotes notes(state);
  const auto& verses = NotesDatabase::get().verses();
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(notes.store.countNotesAtVerse(verses[i++ % verses.size()]));
}
BENCHMARK(BM_CountNotesOfVerse);

void BM_VersesOfNote(benchmark::State& state) {
  OpenNotes notes(state);
  const auto& subjects = NotesDatabase::get().subjects();
  std::size_t i = 0;
  for (auto _ : state) {
    const std::string& subject = subjects[i++ % subjects.size()];
    benchmark::DoNotOptimize(notes.store.countVersesOfNote(subject));
    PickList list(kPickListCentre, kPickListCentre, ItemOrder::sorted);
    fillAttachmentList(list, notes.store.versesOfNote(subject));
    benchmark::DoNotOptimize(list.items().front());
  }
}
BENCHMARK(BM_VersesOfNote);

// All subjects from the index alone, then into a pick list in each of its
// orders: a sorted pick list finds each new item's place from its start.
void BM_AllSubjects(benchmark::State& state) {
  OpenNotes notes(state);
  for (auto _ : state) benchmark::DoNotOptimize(notes.store.subjects());
}
BENCHMARK(BM_AllSubjects)->Unit(benchmark::kMillisecond);

void BM_AllSubjectsPickList(benchmark::State& state) {
  OpenNotes notes(state);
  for (auto _ : state) {
    PickList list(kPickListCentre, kPickListCentre,
                  state.range(0) ? ItemOrder::sorted : ItemOrder::asInserted);
    for (const std::string& subject : notes.store.subjects()) list.addItem(subject);
    benchmark::DoNotOptimize(list.items().front());
  }
}
BENCHMARK(BM_AllSubjectsPickList)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The Notes command on a verse with many notes: count them, then their
// subjects into a sorted pick list while the "Building Menu" meter, the
// toolkit's own ProgressMeter as the program shows it, is drawn on the
// toolkit's built-in memory display. The subjects come in the order the
// notes were made, which is random in subject order. The argument is the
// number of notes on the verse: 1,000 (John 3:16) or 10,000 (Genesis 1:1).
void BM_NotesOfCrowdedVerse(benchmark::State& state) {
  OpenNotes notes(state);
  UiNotice meter;
  ScopedNotice scoped(meter);
  const VerseRef verse = state.range(0) == kTenthCrowd ? kTenthCrowdedVerse : kFullCrowdedVerse;
  std::int32_t count = 0;
  for (auto _ : state) {
    count = notes.store.countNotesAtVerse(verse);
    PickList list(kPickListCentre, kPickListCentre, ItemOrder::sorted);
    fillAttachmentList(list, notes.store.notesAtVerse(verse));
    benchmark::DoNotOptimize(list.items().front());
  }
  if (count < state.range(0)) state.SkipWithError("the crowded verse carries fewer notes than it should");
}
BENCHMARK(BM_NotesOfCrowdedVerse)->Arg(kTenthCrowd)->Arg(kNotes)->Unit(benchmark::kMillisecond);

// Opening the store, which checks all four files: to read only (0), and as
// the Data command does, to read and write and then closed, written back (1).
void BM_OpenStore(benchmark::State& state) {
  if (!NotesDatabase::get().ok()) {
    state.SkipWithError("the notes database could not be built");
    return;
  }
  const bool writes = state.range(0) != 0;
  SilentNotice silent;
  ScopedNotice scoped(silent);
  for (auto _ : state) {
    NoteStore store;
    if (!store.openStore(NotesDatabase::get().folder(),
                         writes ? HeapAccess::readWrite : HeapAccess::readOnly)) {
      state.SkipWithError("the notes database could not be opened");
      break;
    }
    if (writes) store.closeStore();
  }
}
BENCHMARK(BM_OpenStore)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One change as the Data menu makes it, on the disk when it returns: a note
// attached to a verse and detached again (two changes an iteration), each
// with its journal written and deleted and the files synced.
void BM_ChangeOnDisk(benchmark::State& state) {
  OpenNotes notes(state);
  const std::string& subject = NotesDatabase::get().subjects().front();
  const VerseRef verse{66, 22, 21};
  for (auto _ : state) {
    if (!notes.store.attachBySubject(verse, subject) || !notes.store.detachVerse(verse, subject)) {
      state.SkipWithError("the change failed");
      break;
    }
  }
}
BENCHMARK(BM_ChangeOnDisk)->Unit(benchmark::kMillisecond);

// An import's work into the 10,000 notes: 100 new notes with two verses
// each in one batch, which is one change; they are taken out again (in a
// batch too) outside the measured time.
void BM_BatchOfNewNotes(benchmark::State& state) {
  OpenNotes notes(state);
  constexpr int kBatch = 100;
  std::mt19937 random(7);
  const std::string text(200, 'y');
  for (auto _ : state) {
    std::vector<std::pair<std::string, std::vector<VerseRef>>> added;
    {
      NoteStore::SyncBatch batch(notes.store);
      for (int i = 0; i < kBatch; ++i) {
        added.push_back({"Batch " + std::to_string(i), {randomVerse(random), randomVerse(random)}});
        (void)notes.store.storeNote(added.back().first, text);
        for (const VerseRef& v : added.back().second)
          (void)notes.store.attachBySubject(v, added.back().first);
      }
    }
    state.PauseTiming();
    {
      NoteStore::SyncBatch batch(notes.store);
      for (const auto& [subject, verses] : added) {
        for (const VerseRef& v : verses) (void)notes.store.detachVerse(v, subject);
      }
    }
    if (!notes.store.available()) state.SkipWithError("the store failed");
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_BatchOfNewNotes)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tolvar
