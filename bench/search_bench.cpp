// Benchmarks of the search engine on the King James data set: counting the
// matches of a pattern over the whole Bible with the occurrence lists
// already loaded (the matcher alone), and the Context output of the whole
// Bible (31,102 verses, Expanded) through a file channel to a disk file,
// with the number of write calls the run hands to the system.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/counting_file_system.h"
#include "core/concordance.h"
#include "core/notice.h"
#include "search/output_channel.h"
#include "search/phrase.h"
#include "search/run_output.h"
#include "search/search_lists.h"

namespace tolvar {
namespace {

namespace fs = std::filesystem;

// The King James data set, loaded once, with the current folder inside it
// (the book files are read from the current folder).
struct LoadedBible {
  LoadedBible() {
    const char* dir = std::getenv("TOLVAR_KJV_DIR");
    if (dir == nullptr || !fs::exists(fs::path(dir) / kConcordanceName)) return;
    fs::current_path(dir);
    concordance = std::make_unique<Concordance>();
    if (!concordance->open()) {
      concordance.reset();
      return;
    }
    concordance->words().loadBookFiles();
    concordance->words().load();
  }
  std::unique_ptr<Concordance> concordance;
  SilentNotice notice;
  ScopedNotice scoped{notice};
};

LoadedBible& bible() {
  static LoadedBible loaded;
  return loaded;
}

void countPattern(benchmark::State& state, const char* pattern) {
  LoadedBible& b = bible();
  if (!b.concordance) {
    state.SkipWithError("King James data set missing (TOLVAR_KJV_DIR)");
    return;
  }
  WordTable& words = b.concordance->words();
  SearchLists lists;
  applyPhrase(lists, words, pattern);
  const VerseRef front = firstVerse, back = lastVerse;
  const SearchContext context{words, b.concordance->text(), front, back};
  VerseRef current = firstVerse;
  countMatches(lists, context, current);  // loads the lists
  std::int32_t count = 0;
  for (auto _ : state) {
    count = countMatches(lists, context, current);
    benchmark::DoNotOptimize(count);
  }
  state.counters["matches"] = count;
}

void BM_CountTheLordThyGod(benchmark::State& state) { countPattern(state, "the lord thy god"); }
BENCHMARK(BM_CountTheLordThyGod)->Unit(benchmark::kMicrosecond);

void BM_CountInTheBeginningPhrase(benchmark::State& state) { countPattern(state, "#in the beginning"); }
BENCHMARK(BM_CountInTheBeginningPhrase)->Unit(benchmark::kMicrosecond);

void BM_ContextOutputOfTheBibleToADiskFile(benchmark::State& state) {
  LoadedBible& b = bible();
  if (!b.concordance) {
    state.SkipWithError("King James data set missing (TOLVAR_KJV_DIR)");
    return;
  }
  const fs::path file =
      fs::temp_directory_path() / ("tolvar-search-bench-" + std::to_string(::getpid()) + ".out");
  SearchLists lists;
  OutputSettings settings;
  settings.scope = OutputScope::context;
  settings.layout = Layout::expanded;
  const VerseRef front = firstVerse, back = lastVerse;
  VerseRef current = firstVerse;
  OutputRunHooks hooks;
  OutputRun run{SearchContext{b.concordance->words(), b.concordance->text(), front, back},
                lists,
                settings,
                current,
                nullptr,
                hooks};
  bench::CountingFileSystem counting;
  const ScopedFileSystem scoped(counting);
  std::uintmax_t bytes = 0;
  long writes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(file);
    const long writesBefore = counting.writes;
    state.ResumeTiming();
    {
      FileChannel channel(file.string());
      runOutput(run, channel, Pacing::atOnce);
      channel.finish();
    }
    state.PauseTiming();
    writes = counting.writes - writesBefore;
    bytes = fs::file_size(file);
    state.ResumeTiming();
  }
  fs::remove(file);
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["writes"] = static_cast<double>(writes);
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
}
BENCHMARK(BM_ContextOutputOfTheBibleToADiskFile)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tolvar
