#!/usr/bin/env bash
# Builds probe targets that the compiler must reject: the allowed one must
# build, every other one must fail with the given text in its output.
# Usage: expect_rejected.sh BUILD_DIR ALLOWED_TARGET TARGET=TEXT...
set -uo pipefail
# The compiler's messages in plain ASCII, as the expected texts are written.
export LC_ALL=C
build=$1 allowed=$2
shift 2
status=0
if ! out=$(cmake --build "$build" --target "$allowed" 2>&1); then
  echo "FAIL: $allowed should build:"; echo "$out"; status=1
else
  echo "ok: $allowed builds"
fi
for probe in "$@"; do
  target=${probe%%=*} text=${probe#*=}
  if out=$(cmake --build "$build" --target "$target" 2>&1); then
    echo "FAIL: $target built, but it should fail with: $text"; status=1
  elif grep -qF -- "$text" <<<"$out"; then
    echo "ok: $target: $text"
  else
    echo "FAIL: $target failed for another reason:"; echo "$out"; status=1
  fi
done
exit $status
