// How long the whole Bible takes through the shell's Context output to a
// disk file in the Expanded layout (31,102 verses on the King James text),
// with the number of write calls the run hands to the system.
// Needs the King James data set: TOLVAR_KJV_DIR, or build/test-data/kjv as
// the tests make it. Runs in a temporary folder with the data linked in.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/bench_folder.h"
#include "bench/counting_file_system.h"
#include "core/concordance.h"
#include "search/output_channel.h"
#include "shell/shell.h"
#include "ui/display.h"

namespace {

namespace fs = std::filesystem;

// A temporary folder with the data set linked in, made current for its lifetime.
class DataFolder {
 public:
  explicit DataFolder(const fs::path& data) {
    if (folder_.ready()) tolvar::bench::linkDataSet(data, folder_.path());
  }
  bool ready() const { return folder_.ready(); }

 private:
  tolvar::bench::BenchFolder folder_;
};

void BM_WholeBibleToDiskFile(benchmark::State& state) {
  const fs::path data = tolvar::bench::kjvDataFolder();
  if (data.empty()) {
    state.SkipWithError("King James data set missing (TOLVAR_KJV_DIR)");
    return;
  }
  DataFolder folder(data);
  tolvar::setDisplay(nullptr);  // the screen in memory only
  tolvar::Shell shell;
  shell.startUp(tolvar::StartupSettings{});
  shell.output.scope = tolvar::OutputScope::context;
  shell.output.layout = tolvar::Layout::expanded;
  tolvar::bench::CountingFileSystem counting;
  const tolvar::ScopedFileSystem scoped(counting);
  std::uintmax_t bytes = 0;
  long writes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove("bible.out");
    const long writesBefore = counting.writes;
    state.ResumeTiming();
    {
      tolvar::FileChannel file{std::string("bible.out")};
      shell.runOutput(file, tolvar::Pacing::atOnce);
      file.finish();
    }
    state.PauseTiming();
    writes = counting.writes - writesBefore;
    bytes = fs::file_size("bible.out");
    state.ResumeTiming();
  }
  state.counters["writes"] = static_cast<double>(writes);
  state.counters["verses/s"] = benchmark::Counter(31102.0, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["file bytes"] = static_cast<double>(bytes);
  shell.tearDown();
}
BENCHMARK(BM_WholeBibleToDiskFile)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
