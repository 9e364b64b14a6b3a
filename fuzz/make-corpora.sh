#!/usr/bin/env bash
# Makes the seed corpora of the fuzz targets in OUT/<target>/ (see
# make_corpora.cpp for most of them): then adds the JSON exports of two notes
# databases made by tolvar-index, the help file and the palettes the build
# made (each after the palette target's byte for an installed pair of
# files), and the hand-written seeds of fuzz/seeds.
#
#   make-corpora.sh MAKER TOLVAR_INDEX OUT SHARE SEEDS
set -euo pipefail
maker=$1 indexer=$2 out=$3 share=$4 seeds=$5
work="$out.work"
rm -rf "$out" "$work"
mkdir -p "$out" "$work"
"$maker" "$out" "$work"
for n in 1 2; do
  "$indexer" notes --json "$work/notes-$n" >"$out/notes_import/export-$n.json"
done
mkdir -p "$out/help_file" "$out/palette"
cp "$share/marnoth.hlp" "$out/help_file/"
for palette in colours.pal mono.pal; do
  [ -f "$share/$palette" ] && { printf '\020'; cat "$share/$palette"; } >"$out/palette/$palette"
done
for folder in "$seeds"/*/; do
  target=$(basename "$folder")
  mkdir -p "$out/$target"
  cp "$folder"* "$out/$target/"
done
rm -rf "$work"
touch "$out/.made"
