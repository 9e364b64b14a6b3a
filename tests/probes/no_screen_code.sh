#!/usr/bin/env bash
# Checks that a command-line program carries no screen or editor code: none
# of the functions that the editor's library or the toolkit's screen files
# define may be defined in the program. The toolkit's character set and its
# plain item lists (which the search lists are made of) are allowed.
# Usage: no_screen_code.sh PROGRAM UI_ARCHIVE EDITOR_ARCHIVE
set -euo pipefail
export LC_ALL=C
program=$1 ui=$2 editor=$3
allowed_members='^(cp437|item_list)\.cpp\.o$'
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The functions an archive's members define, one a line, with the member:
# strong ones only, since an inline function of a lower layer's header is
# defined (weak) wherever it is used.
defined() {
  nm --defined-only -A "$1" | awk '$(NF-1) == "T" { split($1, parts, ":"); print parts[2] " " $NF }'
}
{
  defined "$editor"
  defined "$ui" | awk -v allowed="$allowed_members" '$1 !~ allowed'
} | sort -k2 -u >"$work/screen"
nm --defined-only "$program" | awk '$(NF-1) ~ /^[TWtw]$/ { print $NF }' | sort -u >"$work/program"
found=$(awk 'NR == FNR { have[$1] = 1; next } ($2 in have) { print $1 ": " $2 }' "$work/program" "$work/screen")
if [ -n "$found" ]; then
  echo "FAIL: $program holds screen or editor code:"
  c++filt <<<"$found" | head -40
  exit 1
fi
echo "ok: $program holds no screen or editor code ($(wc -l <"$work/screen") symbols checked)"
