#!/usr/bin/env bash
# bench-start.sh [BUILD_DIR] [RUNS]: times how long the full-screen program
# tolvar takes to show its first full screen, started in the King James data
# folder on a pseudo-terminal of 80x25 with TERM=xterm-256color, and prints
# the median time beside that of an empty program on the same kind of
# terminal in the same rounds, and their ratio. Builds tolvar, the data
# tools and the timers in BUILD_DIR (default: build) and makes the data set
# in BUILD_DIR/bench-data/kjv once (tools/make-data.sh, which needs Debian's
# bible-kjv). TOLVAR names another tolvar program to time instead, and
# TOLVAR_COMPARE one more to time beside it in the same rounds (a build from
# before a change), with the ratio of the two.
#
# The timing is proctime-pty's (tools/proctime/pty_start_time.cpp): from just
# before the spawn to the last byte that tolvar writes before its output has
# been quiet for 100 ms after the main menu's status line (its word
# "Bookmark") has appeared, which is when the first screen is complete and
# tolvar waits for a key; Alt-Q then ends it. proctime-empty, a static
# program that does nothing, is timed from the spawn to its end: the floor
# of starting any program on a terminal on this machine. RUNS rounds
# (default 100), each running every program once, and the medians taken.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "${1:-$root/build}"
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-100}
goal_ms=8

[ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target tolvar tolvar-index tolvar-help proctime-pty proctime-empty >/dev/null
tolvar=${TOLVAR:-$build/bin/tolvar}
compare=${TOLVAR_COMPARE:-}
data=$build/bench-data/kjv
bash "$root/tools/make-data.sh" "$build" "$data" >/dev/null

commands=(-m Bookmark "$tolvar")
[ -z "$compare" ] || commands+=(:: -m Bookmark "$compare")
commands+=(:: "$build/bin/proctime-empty")
cd "$data"
results=$(TERM=xterm-256color "$build/bin/proctime-pty" -n "$runs" -r 25 -c 80 "${commands[@]}")

median() { sed -n "$1p" <<<"$results" | sed 's/.*median=\([0-9.]*\).*/\1/'; }
bytes() { sed -n "$1p" <<<"$results" | sed 's/.*bytes=\([0-9]*\).*/\1/'; }
t=$(median 1)
if [ -n "$compare" ]; then c=$(median 2); e=$(median 3); else e=$(median 2); fi

echo "first full screen of tolvar on an 80x25 pseudo-terminal (TERM=xterm-256color), King James data,"
echo "median of $runs runs in the same rounds, timed by proctime-pty"
printf '  %-28s %8.2f ms  (%s bytes)\n' "tolvar" "$t" "$(bytes 1)"
[ -z "$compare" ] || printf '  %-28s %8.2f ms  (%s bytes)\n' "$(basename "$compare") (compared)" "$c" "$(bytes 2)"
printf '  %-28s %8.2f ms\n' "proctime-empty (the floor)" "$e"
awk -v t="$t" -v e="$e" -v g="$goal_ms" 'BEGIN {
  printf "tolvar / empty: %.1fx; goal: within %d ms, %s\n", t / e, g, (t <= g ? "met" : "not met") }'
[ -z "$compare" ] || awk -v t="$t" -v c="$c" 'BEGIN { printf "compared / tolvar: %.2fx\n", c / t }'
