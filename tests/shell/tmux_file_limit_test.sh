#!/usr/bin/env bash
# tmux_file_limit_test.sh TOLVAR: tolvar under a file-size limit (ulimit -f)
# in a real terminal. A long Output to a disk file stops at the limit
# instead of ending the program and says so ("Unable to write output file:
# File too large"): Alt-Q still quits with 0, the terminal is
# given back in its normal mode (a plain shell reads a typed line after it),
# and tolvar.out holds every whole line of the output up to the limit,
# which falls inside a buffer, and ends on a whole line. Under a limit of 0 bytes, saving the
# quick keys fails with its message and keeps the old tolvar.qck whole, with
# no temporary file left. Under a limit of 1 KiB a note longer than that
# cannot be stored: it stays open, its title says "not stored", and when
# tolvar ends (nor a file of its own taking it) its text is printed on the
# terminal once the screen has closed. A document edited past the limit
# cannot be saved when tolvar ends: the message names the reason ("Cannot
# save file: File too large"), and its text is printed after the screen,
# since no copy of it fits either. A document reached through a link whose
# folder is gone when tolvar ends cannot be saved by its name; its edits
# are kept beside the link in letter-unsaved.DOC, which is named after the
# screen. Exits 77 (skipped) without tmux or without the data set
# (TOLVAR_KJV_DIR).
set -u
bin=$1
sock="tolvar-limit-test-$$"
source "$(dirname "$0")/../support/tmux_session.sh"

# The limit in KiB (bash's unit for ulimit -f) for the Output run: two and
# a half of the output's 64 KiB buffers.
limit_kib=160

# Starts tolvar under `ulimit -f $1`; when it ends the pane shows its exit
# code and the terminal's mode, then runs a plain sh (no line editor of its
# own, so it only reads a line when the terminal is in its normal mode).
start_limited() {
  tm new-session -d -s t -x 80 -y 25 \
    "cd '$work' && ulimit -f $1 && TERM=xterm-256color '$bin'; echo \"tolvar ended with \$?\";
     if stty -a | tr ' ;' '\n\n' | grep -qxE -- '-icanon|-echo'; then echo 'terminal raw'; else echo 'terminal normal'; fi;
     exec sh"
}

check_restored() {
  expect "tolvar ended with 0"
  expect "terminal normal"
  [ "$(tm display -p -t t '#{alternate_on}')" = 0 ] || fail "the alternate screen is still on"
  tm send-keys -t t -l 'echo typed-$((6*7))'
  keys Enter
  expect "typed-42"
}

# Output, Context over the whole Bible (the range at its default), to the
# disk file tolvar.out.
start_limited "$limit_kib"
expect "Find Search Next Previous Combined Mode Help Bookmark Output Editor Data"
keys O
keys C
keys D
expect "Output file"
keys Enter
expect "File does not exist, create : (y/n)?"
keys y
expect "Unable to write output file: File too large"
keys Space
expect_gone "Unable to write output file"
expect "Find Search Next Previous Combined Mode Help Bookmark Output Editor Data"
keys M-q
check_restored
out="$work/tolvar.out"
[ -s "$out" ] || fail "tolvar.out is empty or missing"
size=$(stat -c %s "$out")
[ "$size" -le $((limit_kib * 1024)) ] || fail "tolvar.out has $size bytes, more than the limit"
[ "$size" -gt $((limit_kib * 1024 - 81)) ] || fail "tolvar.out has $size bytes, not every whole line up to the limit"
[ "$(tail -c 1 "$out" | od -An -c | tr -d ' ')" = '\n' ] || fail "tolvar.out does not end on a whole line"
head -c 12 "$out" | grep -qF "Genesis 1:1" || fail "tolvar.out does not start with Genesis 1:1"
tm kill-session -t t

# Quick keys saved under a limit of 0 bytes: F2 holds "A" in the old file.
qck="$work/tolvar.qck"
{ head -c 22 /dev/zero; printf '\001\000\101\036'; head -c 194 /dev/zero; } > "$qck"
cp "$qck" "$work/old.qck"
start_limited 0
expect "Find Search Next Previous Combined Mode Help Bookmark Output Editor Data"
keys M-=
expect "Quick keys currently defined"
keys S
expect "Unable to create macro file"
keys Space
expect_gone "Unable to create macro file"
keys M-q
check_restored
cmp -s "$qck" "$work/old.qck" || fail "tolvar.qck was changed by the failed save"
leftover=$(ls -A "$work" | grep -F 'tolvar.qck.' || true)
[ -z "$leftover" ] || fail "a temporary file was left: $leftover"
tm kill-session -t t

# A note of 1,104 characters under a limit of 1 KiB.
rm -f "$work"/tolvar.*
start_limited 1
expect "Find Search Next Previous Combined Mode Help Bookmark Output Editor Data"
keys D
expect "<Esc> Create Edit Delete Attach Notes Verse List Find Help"
keys C
expect "Subject of note"
tm send-keys -t t -l 'Long note'
keys Enter
tm send-keys -t t -l "$(printf 'grace %.0s' $(seq 184))"
keys Escape
expect "The notes could not be saved: File too large"
keys Space
expect "Long note - not stored"
keys Escape
expect "The notes could not be saved: File too large"
keys Space
expect "Find Search Next Previous Combined Mode Help Bookmark Output Editor Data"
keys M-q
expect "The notes could not be saved: File too large"
keys Space
check_restored
expect 'The note "Long note" (for Genesis 1:1) could not be stored, nor written'
expect 'its text follows:'
expect "grace grace grace"
leftover=$(ls -A "$work" | grep -F 'note-' || true)
[ -z "$leftover" ] || fail "a part of the note's file was left: $leftover"
tm kill-session -t t

# The editor under a limit of 1 KiB: a document of 1,200 characters.
open_document() {  # NAME: E, the name, Enter
  keys E
  expect "File to edit"
  for _ in $(seq 12); do keys BSpace; done
  tm send-keys -t t -l "$1"
  keys Enter
}
rm -f "$work"/tolvar.*
start_limited 1
expect "Find Search Next Previous Combined Mode Help Bookmark Output Editor Data"
open_document long
expect "File does not exist, create"
keys y
tm send-keys -t t -l "$(printf 'mercy %.0s' $(seq 200))"
expect "mercy mercy"
keys Escape
expect "Find Search Next Previous Combined Mode Help Bookmark Output Editor Data"
keys M-q
expect "Cannot save file: File too large"
keys Space
check_restored
expect "The edits of long.DOC could not be saved (File too large), nor written"
expect "mercy mercy mercy"
[ ! -s "$work/long.DOC" ] || fail "long.DOC was written in part"
leftover=$(ls -A "$work" | grep -E 'long-unsaved|long\.DOC\.new' || true)
[ -z "$leftover" ] || fail "a part of the document was left: $leftover"
tm kill-session -t t

# A document on a folder that goes away while it is open (a stick pulled
# out), reached through a link: the edits stay beside the link.
mkdir "$work/stick"
printf 'old text\n' > "$work/stick/letter.DOC"
ln -s stick/letter.DOC "$work/letter.DOC"
start_limited unlimited
expect "Find Search Next Previous Combined Mode Help Bookmark Output Editor Data"
open_document letter
expect "old text"
tm send-keys -t t -l "kept "
keys Escape
expect "Find Search Next Previous Combined Mode Help Bookmark Output Editor Data"
rm -rf "$work/stick"
keys M-q
expect "Cannot save file with that name"
keys Space
check_restored
expect "The edits of letter.DOC could not be saved (No such file or directory)"
expect "letter-unsaved.DOC"
[ "$(cat "$work/letter-unsaved.DOC")" = "kept old text" ] || fail "letter-unsaved.DOC is not the edited text"
tm kill-session -t t
echo "tmux file limit: passed"
exit 0
