#!/usr/bin/env bash
# bench-all.sh [BUILD_DIR] [BEFORE_BUILD_DIR]: every speed figure of tolvar in
# one run, on the King James data set, one part after the other:
#
#   1. the command-line search as whole processes beside an empty program and
#      Debian's bible, and the batch form (tools/bench-search.sh);
#   2. the full-screen program's first screen on a pseudo-terminal beside an
#      empty program (tools/bench-start.sh);
#   3. the in-process benchmarks of what those are made of (bench/, Google
#      Benchmark): the whole vocabulary loaded, the lazy lookup of a pattern's
#      words with and without bible.ofs, the build from the verse text file,
#      and a whole-Bible Context output to a disk file with its write calls.
#
# BUILD_DIR (default: build-bench) is configured as a Release build with the
# benchmarks and without the tests when it is new. BEFORE_BUILD_DIR, when
# given, is a build of an earlier version (its bin/tolvar-index, bin/tolvar
# and bin/tolvar_bench): its programs are timed beside these in the same
# rounds, and its in-process benchmarks of the same names run right after
# these, so that each figure has its before and after from the same run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "${1:-$root/build-bench}"
build=$(cd "${1:-$root/build-bench}" && pwd)
before=""
[ -z "${2:-}" ] || before=$(cd "$2" && pwd)
runs=${BENCH_RUNS:-300}

[ -f "$build/CMakeCache.txt" ] ||
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOLVAR_TESTS=OFF -DTOLVAR_BENCH=ON >/dev/null
cmake --build "$build" --target tolvar tolvar-index tolvar-help tolvar_bench proctime proctime-empty proctime-pty \
  >/dev/null
data=$build/bench-data/kjv

echo "== the command-line search (tools/bench-search.sh, $runs rounds)"
TOLVAR_COMPARE=${before:+$before/bin/tolvar-index} bash "$root/tools/bench-search.sh" "$build" "$runs"
echo
echo "== the first full screen (tools/bench-start.sh, $runs rounds)"
TOLVAR_COMPARE=${before:+$before/bin/tolvar} bash "$root/tools/bench-start.sh" "$build" "$runs"
echo
# The benchmarks of the same things under the names they have had.
now='BM_LoadVocabularyInProcess|BM_LazyLookupInProcess|BM_BuildIndexFromTextFile|BM_ContextOutputOfTheBibleToADiskFile|BM_WholeBibleToDiskFile'
then_='BM_LoadVocabulary$|BM_BuildIndex$|BM_ContextOutputOfTheBibleToADiskFile|BM_WholeBibleToDiskFile'
echo "== in process (bench/, Google Benchmark, median of 5)"
bash "$root/bench/run-bench.sh" "$build" "$data" "$build/bin/tolvar_bench" --benchmark_filter="$now" \
  --benchmark_repetitions=5 --benchmark_report_aggregates_only=true 2>/dev/null | grep -E '_median|^Benchmark|^-'
if [ -n "$before" ]; then
  echo
  echo "== in process, the earlier build ($before)"
  bash "$root/bench/run-bench.sh" "$build" "$data" "$before/bin/tolvar_bench" --benchmark_filter="$then_" \
    --benchmark_repetitions=5 --benchmark_report_aggregates_only=true 2>/dev/null | grep -E '_median|^Benchmark|^-'
fi
