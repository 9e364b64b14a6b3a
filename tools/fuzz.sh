#!/usr/bin/env bash
# Fuzzes every reader of tolvar: builds the libFuzzer targets of fuzz/ with
# clang in build-fuzz (its own build folder), makes their seed corpora, and
# runs each target for SECONDS (default 180), several at once (FUZZ_JOBS or
# -j N, default the number of cores). Each target grows its own work corpus
# in build-fuzz/fuzz-work/<target>, seeded from build-fuzz/fuzz-corpus/<target>;
# what it finds is kept in build-fuzz/fuzz-artifacts/<target>/ and its log in
# build-fuzz/fuzz-logs/<target>.log. One line per target tells the runs done,
# the size of its work corpus, the result (ok, crash, leak, timeout, sanitizer
# report, oom) and the artifact. Exits non-zero when any target failed; skips
# (exit 0) with a message when clang or libFuzzer is missing.
#
#   bash tools/fuzz.sh [-j N] [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${FUZZ_JOBS:-$(nproc)}
seconds=180
while [ $# -gt 0 ]; do
  case "$1" in
    -j) jobs=$2; shift 2 ;;
    -j*) jobs=${1#-j}; shift ;;
    -h|--help) sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) seconds=$1; shift ;;
  esac
done
case "$seconds$jobs" in
  *[!0-9]*) echo "fuzz.sh: SECONDS and -j take whole numbers" >&2; exit 2 ;;
esac
[ "$jobs" -ge 1 ] || jobs=1

skip() {
  echo "fuzz.sh: skipped: $1" >&2
  echo "fuzz.sh: the fuzz targets need clang with libFuzzer (Debian: apt-get install clang libclang-rt-14-dev)" >&2
  exit 0
}
clang=${FUZZ_CXX:-$(command -v clang++ || true)}
[ -n "$clang" ] || skip "no clang++ found"
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
printf '#include <cstddef>\n#include <cstdint>\nextern "C" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t) { return 0; }\n' \
  >"$probe/probe.cpp"
"$clang" -fsanitize=fuzzer,address,undefined "$probe/probe.cpp" -o "$probe/probe" >/dev/null 2>&1 ||
  skip "$clang cannot link a program with -fsanitize=fuzzer (libFuzzer is missing)"

build="$root/build-fuzz"
echo "== fuzz build ($build)"
CXX="$clang" cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVAR_FUZZ=ON \
  -DTOLVAR_TESTS=OFF -DTOLVAR_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs"
# The build makes the corpora (fuzz-corpora) with everything else.
corpus="$build/fuzz-corpus"
targets=()
for program in "$build"/bin/fuzz-*; do
  name=${program##*/fuzz-}
  [ "$name" = make-corpora ] && continue
  targets+=("$name")
done
[ ${#targets[@]} -gt 0 ] || { echo "fuzz.sh: the build made no fuzz targets" >&2; exit 1; }

symbolizer=$(command -v llvm-symbolizer || ls /usr/bin/llvm-symbolizer-* 2>/dev/null | head -n 1 || true)
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0${symbolizer:+:external_symbolizer_path=$symbolizer}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

logs="$build/fuzz-logs"
mkdir -p "$logs"
run_target() {
  local name=$1
  local work="$build/fuzz-work/$name" artifacts="$build/fuzz-artifacts/$name"
  mkdir -p "$work" "$artifacts"
  # New inputs go to the work corpus (the first folder); the made corpus is read too.
  local status=0
  "$build/bin/fuzz-$name" -max_total_time="$seconds" -timeout=1 -rss_limit_mb=2048 -detect_leaks=1 \
    -print_final_stats=1 -artifact_prefix="$artifacts/" "$work" "$corpus/$name" >"$logs/$name.log" 2>&1 ||
    status=$?
  echo "$status" >"$logs/$name.status"
}

echo "== fuzzing ${#targets[@]} targets for ${seconds} s each, $jobs at a time"
running=0
for name in "${targets[@]}"; do
  run_target "$name" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait || true

failed=0
printf '%-16s %12s %8s  %-17s %s\n' target runs corpus result artifact
for name in "${targets[@]}"; do
  log="$logs/$name.log"
  status=$(cat "$logs/$name.status" 2>/dev/null || echo 1)
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  [ -n "$runs" ] || runs=$(sed -n 's/^#\([0-9]*\).*/\1/p' "$log" | tail -n 1)
  size=$(find "$build/fuzz-work/$name" -type f | wc -l)
  artifact=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | tail -n 1)
  if [ "$status" = 0 ]; then
    result=ok
  elif grep -q 'ERROR: LeakSanitizer' "$log"; then
    result=leak
  elif grep -q 'ERROR: libFuzzer: timeout' "$log"; then
    result=timeout
  elif grep -q 'ERROR: libFuzzer: out-of-memory' "$log"; then
    result=oom
  elif grep -qE 'ERROR: AddressSanitizer|runtime error:|ERROR: UndefinedBehaviorSanitizer' "$log"; then
    result="sanitizer report"
  else
    result=crash
  fi
  [ "$result" = ok ] || failed=1
  printf '%-16s %12s %8s  %-17s %s\n' "$name" "${runs:-0}" "$size" "$result" "${artifact:--}"
done
if [ "$failed" -ne 0 ]; then
  echo "fuzz.sh: some targets failed; their logs are in $logs" >&2
  exit 1
fi
