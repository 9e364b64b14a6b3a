#!/usr/bin/env bash
# make-data.sh BUILD_DIR DATA_DIR: makes the King James data set in DATA_DIR
# once: the verse text kjv.txt (from Debian's bible-kjv, in the input format
# of tolvar-index), then bible.ind and the book files built from it; what is
# already there is kept. The help file is compiled into it every time.
set -euo pipefail
build=$1; data=$2
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$data"
if [ ! -s "$data/kjv.txt" ]; then
  bible -l0 ge1:1-re22:21 | bash "$root/tools/kjv-verses.sh" > "$data/kjv.txt.part"
  mv "$data/kjv.txt.part" "$data/kjv.txt"
fi
if [ ! -s "$data/bible.ind" ]; then
  "$build/bin/tolvar-index" build "$data/kjv.txt" "$data"
fi
if [ -x "$build/bin/tolvar-help" ] && [ -f "$root/help/texts/help.txt" ]; then
  "$build/bin/tolvar-help" "$root/help/texts/help.txt" "$data/marnoth.hlp"
fi
