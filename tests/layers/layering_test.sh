#!/usr/bin/env bash
# Builds the layering probes: the allowed one must build, every other one
# must fail because its one include is not found.
# Usage: layering_test.sh BUILD_DIR ALLOWED_TARGET TARGET=HEADER...
set -uo pipefail
build=$1 allowed=$2
shift 2
status=0
if ! out=$(cmake --build "$build" --target "$allowed" 2>&1); then
  echo "FAIL: $allowed should build:"; echo "$out"; status=1
else
  echo "ok: $allowed builds"
fi
for probe in "$@"; do
  target=${probe%%=*} header=${probe#*=}
  if out=$(cmake --build "$build" --target "$target" 2>&1); then
    echo "FAIL: $target built, but its layer may not include $header"; status=1
  elif grep -qF "fatal error: $header: No such file or directory" <<<"$out"; then
    echo "ok: $target: $header is not found"
  else
    echo "FAIL: $target failed for another reason:"; echo "$out"; status=1
  fi
done
exit $status
