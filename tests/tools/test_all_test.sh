#!/usr/bin/env bash
# test_all_test.sh SOURCE_DIR: tools/test-all.sh makes its Release build with
# g++ and its sanitizer build with clang++, on a fresh clone and where the
# build folders are there already, one of them made with the other compiler.
# The script runs from a copy in a temporary folder with stand-ins for what
# it calls: deps.sh and check-format.sh beside the copy, g++ and clang++ (c++
# a link to g++, as Debian's default compiler), ctest, and a cmake that
# records how each folder is configured and keeps the compiler in the
# folder's CMakeCache.txt. Told a compiler for a folder that has a cache, it
# fails, where the real one would throw the cache away and with it the
# options given (a sanitizer build without the sanitizers).
set -u
src=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAILED: $*"
  exit 1
}

tree="$work/tree"
bin="$work/bin"
mkdir -p "$tree/tools" "$bin"
cp "$src/tools/test-all.sh" "$tree/tools/"
printf '#!/bin/sh\nexit 0\n' > "$tree/tools/deps.sh"
printf '#!/bin/sh\nexit 0\n' > "$tree/tools/check-format.sh"
for tool in g++ clang++ ctest; do printf '#!/bin/sh\nexit 0\n' > "$bin/$tool"; done
ln -s g++ "$bin/c++"
cat > "$bin/cmake" <<'END'
#!/usr/bin/env bash
[ "$1" = --build ] && exit 0
dir="" compiler="" options=()
while [ $# -gt 0 ]; do
  case "$1" in
    -B) dir=$2; shift ;;
    -DCMAKE_CXX_COMPILER=*) compiler=${1#*=} ;;
    -D*) options+=("$1") ;;
  esac
  shift
done
cache="$dir/CMakeCache.txt"
if [ -f "$cache" ]; then
  if [ -n "$compiler" ]; then
    echo "cmake: $dir keeps its compiler, not $compiler" >&2
    exit 1
  fi
else
  mkdir -p "$dir/CMakeFiles"
  echo "CMAKE_CXX_COMPILER:FILEPATH=${compiler:-$STANDIN_BIN/c++}" > "$cache"
fi
echo "${dir##*/} ${compiler:-kept} ${options[*]}" >> "$CMAKE_LOG"
END
chmod +x "$bin/"*

# Runs the copy of test-all.sh; cmake's configure calls go to $work/cmake,
# one line each: the folder, the compiler passed (or "kept") and the options.
run() {
  rm -f "$work/cmake"
  PATH="$bin:$PATH" STANDIN_BIN="$bin" CMAKE_LOG="$work/cmake" bash "$tree/tools/test-all.sh" > "$work/out" 2>&1 ||
    fail "test-all.sh ended with $? ($1): $(cat "$work/out")"
}
# expect_configure FOLDER COMPILER OPTION: the folder was configured once,
# with that compiler passed (or "kept"), and with that option among the others.
expect_configure() {
  local line
  line=$(grep "^$1 " "$work/cmake")
  [ "$(grep -c "^$1 " "$work/cmake")" -eq 1 ] || fail "$1 was not configured once ($2): $(cat "$work/cmake")"
  case "$line" in
    "$1 $2 "*"$3"*) ;;
    *) fail "$1 should be configured with $2 (the compiler passed, or kept) and $3: $line" ;;
  esac
}

# A fresh clone: each build folder is made with its own compiler.
run "fresh clone"
expect_configure build-test-release "$bin/g++" -DCMAKE_BUILD_TYPE=Release
expect_configure build-test-sanitize "$bin/clang++" -DTOLVAR_SANITIZE=ON

# Both folders made by an older checkout with the default compiler, GCC: the
# release folder is kept as it is, the sanitizer folder starts afresh.
rm -rf "$tree/build-test-release" "$tree/build-test-sanitize"
for variant in release sanitize; do
  mkdir -p "$tree/build-test-$variant/CMakeFiles/old"
  echo "CMAKE_CXX_COMPILER:FILEPATH=$bin/c++" > "$tree/build-test-$variant/CMakeCache.txt"
done
run "folders made with GCC"
expect_configure build-test-release kept -DCMAKE_BUILD_TYPE=Release
expect_configure build-test-sanitize "$bin/clang++" -DTOLVAR_SANITIZE=ON
[ -d "$tree/build-test-release/CMakeFiles/old" ] || fail "the release folder's cache was not kept"
[ -d "$tree/build-test-sanitize/CMakeFiles/old" ] && fail "the sanitizer folder's old cache is still there"
grep -qF "build-test-sanitize was configured with $bin/c++" "$work/out" || fail "the fresh start was not said: $(cat "$work/out")"

# Run again: both folders already have the right compiler and keep it.
run "second run"
expect_configure build-test-release kept -DCMAKE_BUILD_TYPE=Release
expect_configure build-test-sanitize kept -DTOLVAR_SANITIZE=ON
echo "test-all.sh: passed"
exit 0
