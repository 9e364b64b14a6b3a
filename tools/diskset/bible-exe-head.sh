#!/bin/sh
# bible.exe: writes kjv.txt, the verse text that tolvar's concordance is made
# from (one verse a line), into the current folder. The text follows this
# script, compressed by gzip, from line @SKIP@ on. It is written as
# kjv.txt.part and renamed only when it is whole and has all its verses.
text=kjv.txt
part=kjv.txt.part
verses=@VERSES@
fail() {
  echo "bible.exe: $1" >&2
  rm -f "$part"
  exit 1
}
rm -f "$part" || fail "cannot remove the old $part"
# What tail and gzip say goes into the one line of the failure.
if ! why=$( { tail -n +@SKIP@ "$0" | gzip -dc > "$part"; } 2>&1 ); then
  why=$(printf '%s' "$why" | tr -s '\n' ' ')
  fail "cannot unpack $text (the program is damaged or not whole): ${why# }"
fi
count=$(wc -l < "$part") || fail "cannot read $part back"
[ "$count" -eq "$verses" ] || fail "$part has $count verses, not $verses"
mv -f "$part" "$text" || fail "cannot rename $part to $text"
echo "bible.exe: wrote $text ($verses verses)" || exit 1
exit 0
