#!/usr/bin/env bash
# make-disk-set.sh BUILD_DIR OUT_DIR: makes tolvar's disk set afresh in
# OUT_DIR from the programs and shared files of the build in BUILD_DIR:
#
#   disk1    tolvar.exe (tolvar), gorlith.doc (docs/manual.txt), marnoth.hlp,
#            tolvar.qck (no quick keys), view.com (tolvar-view), colours.pal,
#            mono.pal, bible.ex1, and the installer tolvar-install
#   disk2    bible.ex2
#   disk3    bible.ex3, tolvar41.exe to tolvar71.exe (tolvar-setup-index,
#            -check, -tidy and -finish)
#   release  every file of the three disks in one folder
#   kjv.txt  the verse text bible.exe writes (from Debian's bible-kjv)
#
# bible.ex1, bible.ex2 and bible.ex3 are three pieces, cut at a third and two
# thirds of its bytes, of bible.exe: the shell script bible-exe-head.sh
# followed by kjv.txt compressed by gzip. The set is made in a temporary
# folder beside OUT_DIR and then put in the place of the old one, so that a
# failed run leaves the old set (or none), never half of one.
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: make-disk-set.sh BUILD_DIR OUT_DIR" >&2
  exit 2
fi
build=$1; out=$2
root=$(cd "$(dirname "$0")/../.." && pwd)
here=$root/tools/diskset
fail() { echo "make-disk-set: $1" >&2; exit 1; }

command -v bible >/dev/null 2>&1 ||
  fail "the verse text comes from Debian's bible-kjv, which is not installed (no program bible): apt-get install bible-kjv"
programs=(tolvar tolvar-view tolvar-install tolvar-setup-index tolvar-setup-check tolvar-setup-tidy tolvar-setup-finish)
for p in "${programs[@]}"; do
  [ -x "$build/bin/$p" ] || fail "$build/bin/$p is missing: build it first"
done
for f in marnoth.hlp colours.pal mono.pal; do
  [ -f "$build/share/$f" ] || fail "$build/share/$f is missing: build it first"
done

parent=$(dirname "$out")
mkdir -p "$parent"
work=$(mktemp -d "$parent/.disk-set-new.XXXXXX")
old=""
trap 'rm -rf "$work" ${old:+"$old"}' EXIT
chmod 755 "$work"

# The verse text, and bible.exe made from it.
bible -l0 ge1:1-re22:21 | bash "$root/tools/kjv-verses.sh" > "$work/kjv.txt"
verses=$(wc -l < "$work/kjv.txt")
[ "$verses" -gt 0 ] || fail "bible gave no verses"
skip=$(( $(wc -l < "$here/bible-exe-head.sh") + 1 ))
{
  sed -e "s/@SKIP@/$skip/g" -e "s/@VERSES@/$verses/g" "$here/bible-exe-head.sh"
  gzip -9n < "$work/kjv.txt"
} > "$work/bible.exe"
size=$(stat -c %s "$work/bible.exe")
first=$(( size / 3 )); second=$(( 2 * size / 3 ))

mkdir "$work/disk1" "$work/disk2" "$work/disk3" "$work/release"
head -c "$first" "$work/bible.exe" > "$work/disk1/bible.ex1"
head -c "$second" "$work/bible.exe" | tail -c +$(( first + 1 )) > "$work/disk2/bible.ex2"
tail -c +$(( second + 1 )) "$work/bible.exe" > "$work/disk3/bible.ex3"
cat "$work/disk1/bible.ex1" "$work/disk2/bible.ex2" "$work/disk3/bible.ex3" | cmp -s - "$work/bible.exe" ||
  fail "the three pieces do not make bible.exe"
rm "$work/bible.exe"
chmod 644 "$work"/disk?/bible.ex?

d1=$work/disk1
install -m 755 "$build/bin/tolvar" "$d1/tolvar.exe"
install -m 755 "$build/bin/tolvar-view" "$d1/view.com"
install -m 755 "$build/bin/tolvar-install" "$d1/tolvar-install"
for f in marnoth.hlp colours.pal mono.pal; do
  install -m 644 "$build/share/$f" "$d1/$f"
done
if [ -f "$root/docs/manual.txt" ]; then
  install -m 644 "$root/docs/manual.txt" "$d1/gorlith.doc"
else
  echo "make-disk-set: docs/manual.txt is not there yet: gorlith.doc says so" >&2
  printf 'tolvar\n\nThe manual is not written yet.\n' > "$d1/gorlith.doc"
fi
# A quick-key file without keys: its ten records of 22 bytes all zero
# (quickkeys/quick_key_table.h).
quick_key_file_size=220
head -c "$quick_key_file_size" /dev/zero > "$d1/tolvar.qck"
n=41
for step in index check tidy finish; do
  install -m 755 "$build/bin/tolvar-setup-$step" "$work/disk3/tolvar$n.exe"
  n=$(( n + 10 ))
done
cp -p "$work"/disk1/* "$work"/disk2/* "$work"/disk3/* "$work/release/"

# The new set in the place of the old one.
if [ -e "$out" ]; then
  old=$(mktemp -d "$parent/.disk-set-old.XXXXXX")
  mv "$out" "$old/set"
fi
if ! mv "$work" "$out"; then
  [ -n "$old" ] && mv "$old/set" "$out"
  fail "cannot put the new disk set in $out"
fi
echo "make-disk-set: made $out (disk1, disk2, disk3, release) with $verses verses"
