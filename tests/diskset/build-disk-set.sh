#!/usr/bin/env bash
# build-disk-set.sh CMAKE BUILD_DIR: builds the disk-set target of the build
# in BUILD_DIR for the tests, which find the set in BUILD_DIR/disk-set.
# Without Debian's bible-kjv it removes an old set instead, and the tests
# that need one skip.
set -euo pipefail
cmake=$1; build=$2
if ! command -v bible >/dev/null 2>&1; then
  echo "bible-kjv is not installed: the tests of the disk set will be skipped"
  rm -rf "$build/disk-set"
  exit 0
fi
exec "$cmake" --build "$build" --target disk-set
