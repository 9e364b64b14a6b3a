#!/usr/bin/env bash
# Rejects every #include whose path has a ".." part in the C++ sources and
# headers under a folder (the project's when none is given). A quoted include
# is looked up beside the including file first, so "../userdb/store_journal.h"
# in core/ would reach a layer that core does not link past the include roots
# that keep each layer to its own links; every include names its header from
# an include root instead ("userdb/store_journal.h"). Build folders (those
# at the top named build*, and any folder that holds a CMakeCache.txt) and
# .git are left out. Names each offending file, line and include.
# Usage: check-includes.sh [FOLDER]
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"
mapfile -d "" -t files < <(find . -type d \( -name .git -o -path "./build*" -o -exec test -e "{}/CMakeCache.txt" \; \) -prune -o \
                                  -type f \( -name "*.h" -o -name "*.cpp" \) -print0 | sort -z)
if [ ${#files[@]} -eq 0 ]; then
  echo "Includes: no C++ files under $root"
  exit 0
fi
# One line per offence: file:line: the directive up to the end of its path.
offences=$(awk '
  match($0, /^[ \t]*#[ \t]*include(_next)?[ \t]*("[^"]*"|<[^>]*>)/) {
    directive = substr($0, RSTART, RLENGTH)
    sub(/^[ \t]+/, "", directive)
    path = directive
    sub(/^#[ \t]*include(_next)?[ \t]*./, "", path)
    path = substr(path, 1, length(path) - 1)
    count = split(path, parts, /[\/\\]/)
    for (i = 1; i <= count; i++) {
      if (parts[i] == "..") {
        name = FILENAME
        sub(/^\.\//, "", name)
        print name ":" FNR ": " directive
        break
      }
    }
  }' "${files[@]}")
if [ -n "$offences" ]; then
  echo "Includes that leave their folder through \"..\" (name the header from its include root," \
       "\"userdb/store_journal.h\", and link that layer's library):" >&2
  printf '%s\n' "$offences" | sed 's/^/  /' >&2
  exit 1
fi
echo "Includes: ${#files[@]} files, none with \"..\" in an included path"
