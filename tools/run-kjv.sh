#!/usr/bin/env bash
# Sets up and starts tolvar on the King James text: installs what is missing,
# builds, makes the data folder data/kjv once, and runs tolvar inside it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/deps.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOLVAR_TESTS=OFF -DTOLVAR_BENCH=OFF >/dev/null
cmake --build "$root/build" >/dev/null
bash "$root/tools/make-data.sh" "$root/build" "$root/data/kjv"
cd "$root/data/kjv"
exec "$root/build/bin/tolvar" "$@"
