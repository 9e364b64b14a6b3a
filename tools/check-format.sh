#!/usr/bin/env bash
# Checks that every C++ source of the tree is formatted by .clang-format and
# names the files that are not. With --fix it formats them in place instead.
# Either way it then checks that no #include leaves its folder through ".."
# (tools/check-includes.sh), which no formatting can mend: the test command
# runs this script first, so such an include is named before anything builds.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files --cached --others --exclude-standard '*.cpp' '*.h')
else
  mapfile -t files < <(find . -path './build*' -prune -o -path './data' -prune -o \
                         \( -name '*.cpp' -o -name '*.h' \) -print | sort)
fi
if [ "${1:-}" = --fix ]; then
  clang-format -i "${files[@]}"
  exec bash "$root/tools/check-includes.sh" "$root"
fi
bad=()
for f in "${files[@]}"; do
  clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || bad+=("$f")
done
status=0
if [ ${#bad[@]} -gt 0 ]; then
  echo "Not formatted by .clang-format (fix with: bash tools/check-format.sh --fix):" >&2
  printf '  %s\n' "${bad[@]}" >&2
  status=1
else
  echo "Format: ${#files[@]} files as .clang-format says"
fi
bash "$root/tools/check-includes.sh" "$root" || status=1
exit $status
