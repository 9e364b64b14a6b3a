#!/usr/bin/env bash
# make-data.sh BUILD_DIR DATA_DIR: makes the King James data set in DATA_DIR
# (bible.ind, the book files and the help file), once; an existing set is kept.
set -euo pipefail
build=$1; data=$2
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$data"
if [ ! -s "$data/bible.ind" ]; then
  tmp=$(mktemp)
  trap 'rm -f "$tmp"' EXIT
  bible -l0 ge1:1-re22:21 | bash "$root/tools/kjv-verses.sh" > "$tmp"
  "$build/bin/tolvar-index" build "$tmp" "$data"
fi
if [ -x "$build/bin/tolvar-help" ] && [ -f "$root/help/texts/help.txt" ]; then
  "$build/bin/tolvar-help" "$root/help/texts/help.txt" "$data/marnoth.hlp"
fi
