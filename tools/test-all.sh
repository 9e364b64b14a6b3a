#!/usr/bin/env bash
# Sets up and runs the whole test suite: installs what is missing, checks
# that the sources are formatted by .clang-format, then builds and runs every
# test twice: in a Release build made with GCC (g++), in build-test-release,
# and in a build with AddressSanitizer and UndefinedBehaviorSanitizer made
# with clang (clang++), in build-test-sanitize. So the tree is held to both
# compilers' warnings.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/deps.sh"
echo "== format"
bash "$root/tools/check-format.sh"
jobs=$(nproc)
for variant in release sanitize; do
  dir="$root/build-test-$variant"
  # Warnings are errors here, so the tree stays free of them.
  if [ "$variant" = sanitize ]; then
    compiler=clang++
    flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVAR_SANITIZE=ON -DTOLVAR_WERROR=ON)
  else
    compiler=g++
    flags=(-DCMAKE_BUILD_TYPE=Release -DTOLVAR_WERROR=ON)
  fi
  path=$(command -v "$compiler") || { echo "test-all.sh: $compiler not found (tools/deps.sh installs it)" >&2; exit 1; }
  # cmake keeps the compiler that a build folder was first configured with:
  # told another one, it throws the cache away and with it the options given
  # on the same command line. So a folder made with another compiler (an
  # older checkout built both with GCC) starts its cache afresh here, and
  # only a new cache is told which compiler to use.
  cached=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$dir/CMakeCache.txt" 2>/dev/null || true)
  if [ -z "$cached" ] || [ "$(readlink -f "$cached")" != "$(readlink -f "$path")" ]; then
    [ -z "$cached" ] || echo "== $variant build: $dir was configured with $cached, starting it afresh with $compiler"
    rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
    flags+=(-DCMAKE_CXX_COMPILER="$path")
  fi
  echo "== $variant build ($compiler)"
  cmake -S "$root" -B "$dir" -G Ninja "${flags[@]}" >/dev/null
  cmake --build "$dir" -j "$jobs"
  echo "== $variant tests"
  (cd "$dir" && ctest --output-on-failure -j "$jobs")
done
