// The notes menu as the user meets it, through the shell on the King James
// data set with 10,000 notes imported by the notes command of tolvar-index:
// the first D (opening and checking the four files, the notes menu, Esc),
// L (every subject into the pick list), and N at a verse that carries
// every one of the notes. Keys are queued before each command; the screen
// is drawn in memory only. Needs the King James data set (TOLVAR_KJV_DIR, or
// build/test-data/kjv as the tests make it).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_folder.h"
#include "core/concordance.h"
#include "core/notice.h"
#include "shell/shell.h"
#include "shell/ui_notice.h"
#include "tools/index/notes_command.h"
#include "ui/display.h"
#include "ui/keys.h"
#include "ui/status_line.h"

namespace {

namespace fs = std::filesystem;

constexpr int kNotes = 10000;
// Every note is attached here, and to one verse of Genesis 1.
constexpr tolvar::VerseRef kCrowdedVerse{43, 3, 16};
constexpr char kCrowdedReference[] = "John 3:16";
constexpr int kGenesisOneVerses = 31;

// The notes as the import reads them, subjects in a random order (as a user
// would make them), so that a verse's notes do not come in subject order.
std::string notesJson() {
  std::vector<int> order(kNotes);
  for (int i = 0; i < kNotes; ++i) order[i] = i;
  std::mt19937 random(20261220);
  std::shuffle(order.begin(), order.end(), random);
  std::string json = "[";
  for (int i = 0; i < kNotes; ++i) {
    if (i > 0) json += ",\n";
    json += "{\"subject\": \"Note " + std::to_string(order[i]) + "\", \"verses\": [\"" + kCrowdedReference +
            "\", \"Genesis 1:" + std::to_string(1 + order[i] % kGenesisOneVerses) +
            "\"], \"text\": \"A note of a plausible length, a line or two of the reader's own words.\"}";
  }
  return json + "]\n";
}

// The four database files with the notes imported, made once per run in a
// folder of their own (removed at the end); empty when that failed.
class ImportedNotes {
 public:
  static ImportedNotes& get(const fs::path& data) {
    static ImportedNotes notes(data);
    return notes;
  }
  const fs::path& folder() const { return folder_; }
  bool ok() const { return ok_; }
  ~ImportedNotes() {
    std::error_code ignored;
    if (!folder_.empty()) fs::remove_all(folder_, ignored);
  }

 private:
  explicit ImportedNotes(const fs::path& data) {
    std::string pattern = (fs::temp_directory_path() / "tolvar-bench-import-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return;
    folder_ = pattern;
    tolvar::bench::linkDataSet(data, folder_);
    std::ofstream(folder_ / "notes.json") << notesJson();
    const std::string json = (folder_ / "notes.json").string();
    const std::string into = folder_.string();
    const char* import[] = {"notes", "--import", json.c_str(), into.c_str()};
    tolvar::SilentNotice silent;
    tolvar::ScopedNotice scoped(silent);
    ok_ = tolvar::runNotesCommand(4, const_cast<char**>(import)) == 0;
  }
  fs::path folder_;
  bool ok_ = false;
};

// A temporary folder with the data set linked in and a copy of the imported
// notes, current while it lives, and the shell started in it.
class NotesShell {
 public:
  explicit NotesShell(benchmark::State& state) {
    const fs::path data = tolvar::bench::kjvDataFolder();
    if (data.empty()) {
      state.SkipWithError("King James data set missing (TOLVAR_KJV_DIR)");
      return;
    }
    const ImportedNotes& imported = ImportedNotes::get(data);
    if (!folder_.ready() || !imported.ok()) {
      state.SkipWithError("the notes could not be imported");
      return;
    }
    tolvar::bench::linkDataSet(data, folder_.path());
    for (const char* name :
         {tolvar::kVerseIndexName, tolvar::kNoteIndexName, tolvar::kSubjectIndexName, tolvar::kNoteDataName})
      fs::copy_file(imported.folder() / name, folder_.path() / name);
    tolvar::setDisplay(nullptr);  // the screen in memory only
    shell = std::make_unique<tolvar::Shell>();
    shell->startUp(tolvar::StartupSettings{});
    tolvar::pushStatus("Find Search Next Previous Combined Mode Help Bookmark Output Editor Data");
  }
  ~NotesShell() {
    if (shell) shell->tearDown();
    shell.reset();
    tolvar::closeStatusLine();
  }
  bool ready() const { return shell != nullptr; }

  // Queues the keys and runs the Data command on them.
  void data(std::initializer_list<tolvar::Key> keys) {
    for (tolvar::Key key : keys) tolvar::pushKey(key);
    shell->dataMenu();
  }

  std::unique_ptr<tolvar::Shell> shell;

 private:
  tolvar::bench::BenchFolder folder_{"tolvar-bench-notes"};
  tolvar::UiNotice notice_;
  tolvar::ScopedNotice scoped_{notice_};
};

constexpr tolvar::Key kL = 0x266C, kN = 0x316E;

// The first D: the files opened and checked, the notes menu, Esc.
void BM_DataCommandFirstD(benchmark::State& state) {
  NotesShell notes(state);
  if (!notes.ready()) return;
  for (auto _ : state) {
    notes.shell->userDatabase.reset();
    notes.data({tolvar::kKeyEsc});
  }
}
BENCHMARK(BM_DataCommandFirstD)->Unit(benchmark::kMillisecond);

// L: every subject into the pick list, shown, then Esc twice.
void BM_DataCommandList(benchmark::State& state) {
  NotesShell notes(state);
  if (!notes.ready()) return;
  notes.data({tolvar::kKeyEsc});
  for (auto _ : state) notes.data({kL, tolvar::kKeyEsc, tolvar::kKeyEsc});
}
BENCHMARK(BM_DataCommandList)->Unit(benchmark::kMillisecond);

// N at the verse that carries all the notes: leaving the menu makes the
// cached list stale, so each N builds it anew with the "Building Menu" meter.
void BM_DataCommandNotesOfACrowdedVerse(benchmark::State& state) {
  NotesShell notes(state);
  if (!notes.ready()) return;
  notes.shell->currentVerse = kCrowdedVerse;
  notes.data({tolvar::kKeyEsc});
  for (auto _ : state) notes.data({kN, tolvar::kKeyEsc, tolvar::kKeyEsc});
}
BENCHMARK(BM_DataCommandNotesOfACrowdedVerse)->Unit(benchmark::kMillisecond);

}  // namespace
