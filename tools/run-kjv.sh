#!/usr/bin/env bash
# Sets up and starts tolvar on the King James text: installs what is missing,
# builds, makes the data folder data/kjv once, and runs tolvar inside it. Each
# step says what it does (deps.sh names the packages it installs, and says
# nothing when none is missing); the build shows ninja's progress line.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/deps.sh"
echo "Building tolvar..."
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOLVAR_TESTS=OFF -DTOLVAR_BENCH=OFF >/dev/null
cmake --build "$root/build"
if [ ! -s "$root/data/kjv/bible.ind" ]; then
  echo "Making the King James data set in data/kjv (once)..."
fi
bash "$root/tools/make-data.sh" "$root/build" "$root/data/kjv"
echo "Starting tolvar..."
cd "$root/data/kjv"
exec "$root/build/bin/tolvar" "$@"
