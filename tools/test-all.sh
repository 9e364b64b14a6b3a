#!/usr/bin/env bash
# Sets up and runs the whole test suite: installs what is missing, checks
# that the sources are formatted by .clang-format, then builds and runs every
# test twice, in a Release build and in a build with
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/deps.sh"
echo "== format"
bash "$root/tools/check-format.sh"
jobs=$(nproc)
for variant in release sanitize; do
  dir="$root/build-test-$variant"
  # Warnings are errors here, so the tree stays free of them.
  flags=(-DCMAKE_BUILD_TYPE=Release -DTOLVAR_WERROR=ON)
  [ "$variant" = sanitize ] && flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVAR_SANITIZE=ON -DTOLVAR_WERROR=ON)
  echo "== $variant build"
  cmake -S "$root" -B "$dir" -G Ninja "${flags[@]}" >/dev/null
  cmake --build "$dir" -j "$jobs"
  echo "== $variant tests"
  (cd "$dir" && ctest --output-on-failure -j "$jobs")
done
