#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing tolvar need.
# Only what is missing is installed, and only then does it say so, naming the
# packages; run as root or with sudo available.
set -euo pipefail
# GCC (build-essential) makes the Release build of the test command and clang
# the sanitizer build. The clang package does not bring clang's sanitizer and
# libFuzzer runtimes, which libclang-rt-14-dev holds (the clang package's
# libclang-common-14-dev only recommends it); llvm holds llvm-symbolizer, which
# turns the addresses of a sanitizer's report into functions and lines.
pkgs=(build-essential cmake ninja-build libncurses-dev libgtest-dev libgmock-dev
      libbenchmark-dev bible-kjv tmux clang-format nlohmann-json3-dev groff-base
      clang libclang-rt-14-dev llvm)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing packages: ${missing[*]}..."
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
