#!/usr/bin/env bash
# make-data.sh BUILD_DIR DATA_DIR [TRANSLATION]: makes the data set of a
# translation in DATA_DIR once: the verse text (in the input format of
# tolvar-index), then bible.ind and the book files built from it; what is
# already there is kept. The help file is compiled into it every time.
#
#   bash tools/make-data.sh build data/kjv        # the King James text (kjv, the default)
#   bash tools/make-data.sh build data/web web    # the World English Bible
#
# kjv: kjv.txt from Debian's bible-kjv. web: web.txt from Debian's
# sword-text-web (the module engWEB2015eb), read through diatheke and
# converted by BUILD_DIR/bin/tolvar-web-verses (tools/webtext/web_verses.h,
# README's "A second translation"), which reports on standard error the
# verses it wrote and the characters it mapped; diatheke and sword-text-web
# are installed with apt-get when missing (with sudo when not run as root).
set -euo pipefail
build=$1; data=$2; translation=${3:-kjv}
root=$(cd "$(dirname "$0")/.." && pwd)
web_module=engWEB2015eb
web_packages=(diatheke sword-text-web)

# Installs the Debian packages given that are missing.
install_missing() {
  local missing=() p sudo=""
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing ${missing[*]}..."
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

case "$translation" in
  kjv | web) ;;
  *) echo "make-data: unknown translation '$translation' (kjv or web)" >&2; exit 2 ;;
esac
mkdir -p "$data"
text="$data/$translation.txt"
if [ ! -s "$text" ]; then
  if [ "$translation" = kjv ]; then
    bible -l0 ge1:1-re22:21 | bash "$root/tools/kjv-verses.sh" > "$text.part"
  else
    install_missing "${web_packages[@]}"
    echo "Reading the World English Bible through diatheke..."
    if ! diatheke -b "$web_module" -l en -f internal -o f -k "Gen 1:1-Rev 22:21" |
        "$build/bin/tolvar-web-verses" > "$text.part"; then
      rm -f "$text.part"
      echo "make-data: the World English Bible could not be converted (see above)" >&2
      exit 1
    fi
  fi
  mv "$text.part" "$text"
fi
if [ ! -s "$data/bible.ind" ]; then
  "$build/bin/tolvar-index" build "$text" "$data"
fi
if [ -x "$build/bin/tolvar-help" ] && [ -f "$root/help/texts/help.txt" ]; then
  "$build/bin/tolvar-help" "$root/help/texts/help.txt" "$data/marnoth.hlp"
fi
