#!/usr/bin/env bash
# run-bench.sh BUILD_DIR DATA_DIR BENCH [ARGS...]: makes the King James data
# set in DATA_DIR if it is missing (with the verse text kjv.txt that the
# build benchmark reads), then runs the benchmark executable BENCH on it.
set -euo pipefail
build=$1; data=$2; bench=$3; shift 3
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/make-data.sh" "$build" "$data"
if [ ! -s "$data/kjv.txt" ]; then
  bible -l0 ge1:1-re22:21 | bash "$root/tools/kjv-verses.sh" > "$data/kjv.txt"
fi
TOLVAR_KJV_DIR=$data exec "$bench" "$@"
