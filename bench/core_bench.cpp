// Benchmarks of the core data layer on the King James data set: building the
// index from the verse text file, loading the whole vocabulary as start-up
// does and opening it lazily as the command-line search does (both in the
// benchmark's process), decoding every occurrence list, and reading every
// verse.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_folder.h"
#include "core/concordance.h"
#include "core/notice.h"
#include "core/os_file.h"
#include "core/word_offsets.h"
#include "search/occurrences.h"
#include "tools/index/command_support.h"
#include "tools/index/indexer.h"

namespace tolvar {
namespace {

namespace fs = std::filesystem;

std::string kjvDir() {
  const char* dir = std::getenv("TOLVAR_KJV_DIR");
  if (dir == nullptr || !fs::exists(fs::path(dir) / kConcordanceName)) return "";
  return fs::absolute(dir).string();
}

// Runs in the data folder (the program reads its files from the current folder).
class InFolder {
 public:
  explicit InFolder(const std::string& dir) : previous_(fs::current_path()) { fs::current_path(dir); }
  ~InFolder() { fs::current_path(previous_); }

 private:
  fs::path previous_;
};

// Runs a benchmark inside the King James data folder with a silent notice;
// ok() is false, and the benchmark marked as skipped, without the data set.
class InKjvFolder {
 public:
  explicit InKjvFolder(benchmark::State& state) {
    std::string dir = kjvDir();
    if (dir.empty()) {
      state.SkipWithError("King James data set missing (TOLVAR_KJV_DIR)");
      return;
    }
    in_.emplace(dir);
  }
  bool ok() const { return in_.has_value(); }

 private:
  std::optional<InFolder> in_;
  SilentNotice silent_;
  ScopedNotice scoped_{silent_};
};

// What `tolvar-index build` does: the verse text file kjv.txt read a line at
// a time and turned into a data set in a folder of its own, every file
// written, synced and renamed into place.
void BM_BuildIndexFromTextFile(benchmark::State& state) {
  std::string dir = kjvDir();
  const fs::path input = fs::path(dir) / "kjv.txt";
  if (dir.empty() || !fs::exists(input)) {
    state.SkipWithError("King James data set or its kjv.txt missing (TOLVAR_KJV_DIR)");
    return;
  }
  fs::path out = fs::temp_directory_path() / ("tolvar-bench-" + std::to_string(::getpid()));
  for (auto _ : state) {
    const FileHandle handle = fileSystem().open(input.string(), kOpenRead);
    OpenFile file(handle);
    std::string error;
    if (handle == kNoFile || !buildIndex(handle, out.string(), error)) {
      state.SkipWithError(error.empty() ? "cannot open kjv.txt" : error.c_str());
      break;
    }
  }
  fs::remove_all(out);
  state.counters["bytes"] = static_cast<double>(fs::file_size(input));
}
BENCHMARK(BM_BuildIndexFromTextFile)->Unit(benchmark::kMillisecond);

// The whole vocabulary read into records, as the full-screen program's
// start-up does, and one word looked up; in the benchmark's process, so
// without the cost of starting one.
void BM_LoadVocabularyInProcess(benchmark::State& state) {
  InKjvFolder kjv(state);
  if (!kjv.ok()) return;
  std::uint32_t words = 0;
  for (auto _ : state) {
    Concordance c;
    c.startUp();
    words = c.words().count();
    benchmark::DoNotOptimize(c.words().findNearest("jesus"));
  }
  state.counters["words"] = words;
}
BENCHMARK(BM_LoadVocabularyInProcess)->Unit(benchmark::kMillisecond);

// The command-line search's data set: bible.ind (and, with the argument 1,
// its companion bible.ofs) mapped and the vocabulary opened lazily, one rare
// word looked up and its list loaded, then all of it given back; in the
// benchmark's process. Without the companion the entries are walked once.
void BM_LazyLookupInProcess(benchmark::State& state) {
  const fs::path data = bench::kjvDataFolder();
  if (data.empty() || !fs::exists(data / kWordOffsetsName)) {
    state.SkipWithError("King James data set or its bible.ofs missing (TOLVAR_KJV_DIR)");
    return;
  }
  const bool withCompanion = state.range(0) != 0;
  bench::BenchFolder folder("tolvar-bench-lazy");
  if (!folder.ready()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  bench::linkDataSet(data, folder.path(), withCompanion);
  SilentNotice silent;
  ScopedNotice scoped(silent);
  bool usedCompanion = false;
  for (auto _ : state) {
    CommandDataSet set;
    if (!set.open(".")) {
      state.SkipWithError("cannot open the data set");
      break;
    }
    WordTable& words = set.words();
    WordRecord* word = words.findNearest("mahershalalhashbaz");
    rewind(words, *word);
    benchmark::DoNotOptimize(word->cursor.get());
    usedCompanion = words.usesCompanion();
  }
  state.counters["companion"] = usedCompanion ? 1 : 0;
}
BENCHMARK(BM_LazyLookupInProcess)->ArgName("companion")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// Walks every word's list from the start; with load set the lists are read
// from bible.ind first (after a purge), otherwise they are already in memory.
void decodeAll(benchmark::State& state, bool load) {
  InKjvFolder kjv(state);
  if (!kjv.ok()) return;
  Concordance c;
  c.startUp();
  WordTable& t = c.words();
  std::size_t entries = 0;
  for (auto _ : state) {
    if (load) {
      t.endCommand();
      t.purge();
    }
    entries = 0;
    for (std::uint32_t i = 0; i < t.count(); ++i) {
      WordRecord& w = *t.recordAt(i);
      rewind(t, w);
      while (nextOccurrence(t, w, lastVerse)) ++entries;
    }
    benchmark::DoNotOptimize(entries);
  }
  state.counters["entries"] = static_cast<double>(entries);
}

void BM_DecodeEveryOccurrenceList(benchmark::State& state) { decodeAll(state, false); }
BENCHMARK(BM_DecodeEveryOccurrenceList)->Unit(benchmark::kMillisecond);

void BM_LoadAndDecodeEveryOccurrenceList(benchmark::State& state) { decodeAll(state, true); }
BENCHMARK(BM_LoadAndDecodeEveryOccurrenceList)->Unit(benchmark::kMillisecond);

void BM_ReadEveryVerse(benchmark::State& state) {
  InKjvFolder kjv(state);
  if (!kjv.ok()) return;
  Concordance c;
  c.startUp();
  ScriptureText& text = c.text();
  std::size_t verses = 0;
  std::string out;
  std::string separators;
  for (auto _ : state) {
    verses = 0;
    VerseRef ref = firstVerse;
    // Walks the whole Bible verse by verse, as browsing does, decoding words.
    for (;;) {
      const std::uint8_t* p = text.readVerse(ref, VerseCheck::checked);
      if (p != nullptr) {
        ++verses;
        out.clear();
        int code = 0;
        while (WordRecord* w = text.nextWord(p, separators, code)) appendWordText(*w, code, out);
        separators.clear();
        benchmark::DoNotOptimize(out.data());
        ++ref.verse;
        continue;
      }
      if (ref.verse == 0 && ref.chapter != 0) {
        ++ref.chapter;
        ref.verse = 1;
        continue;
      }
      if (ref.book == c.words().bookCount()) break;
      ++ref.book;
      ref.chapter = 1;
      ref.verse = 1;
    }
  }
  state.counters["verses"] = static_cast<double>(verses);
}
BENCHMARK(BM_ReadEveryVerse)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tolvar
