#!/usr/bin/env bash
# tmux_editor_test.sh TOLVAR: the built-in editor in a real terminal, as a
# person uses it. E, a new file, "File does not exist, create" Y, a long
# paragraph typed and filled at 78 columns, Shift-F2, Esc: the file holds
# exactly the filled lines with LF line ends. The Ctrl keys of the editor
# arrive as keys (Ctrl-S is Left, Ctrl-Q a character, Ctrl-Y deletes the
# line, Ctrl-R and Ctrl-C page), Alt-S shows the statistics, and Output
# Context of three verses to the Editor puts them into the file at the
# cursor; the named keys and Shift-F9 work as in the key table. Exits 77 (skipped) without tmux or without the data set.
set -u
bin=$1
sock="tolvar-editor-test-$$"
source "$(dirname "$0")/../support/tmux_session.sh"

menu_line="Find Search Next Previous Combined Mode Help Bookmark Output Editor Data"
editor_line="(Esc) <Shift>F2=Save <Shift>F9=Clean <Alt>S=Statistics"
start_tolvar "$bin"
expect "$menu_line"

open_file() {  # NAME [create]: E, the name, Enter, and Y when asked
  keys E
  expect "File to edit"
  for _ in $(seq 12); do keys BSpace; done
  keys -l "$1"
  keys Enter
  [ "${2:-}" = create ] && { expect "File does not exist, create"; keys y; }
  expect "$editor_line"
}
bytes() { od -An -c "$work/$1" | tr -s ' \n' ' '; }

# A paragraph of 30 words of 6 letters: 11 words fill 76 of the 78 columns.
open_file journal create
words=""
for i in $(seq -w 1 30); do words+="word$i "; done
keys -l "${words% }"
expect "word23 word24"
keys S-F2
keys Escape
expect "$menu_line"
line() { local s=""; for i in $(seq -w "$1" "$2"); do s+="word$i "; done; printf '%s' "${s% }"; }
expected="$(line 01 11)"$'\n'"$(line 12 22)"$'\n'"$(line 23 30)"
[ "$(cat "$work/journal.DOC")" = "$expected" ] || fail "journal.DOC is $(bytes journal.DOC)"
[ "$(tail -c 1 "$work/journal.DOC" | od -An -c | tr -d ' ')" = 0 ] || fail "journal.DOC ends with a line end"

# The Ctrl keys: Ctrl-S twice is Left twice, Ctrl-Q types its character.
open_file keys create
keys -l abc
keys C-s
keys C-s
keys -l X
keys C-q
keys S-F2
[ "$(bytes keys.DOC)" = " a X 021 b c " ] || fail "keys.DOC is $(bytes keys.DOC)"
# Ctrl-Y deletes the line; then twelve one-line paragraphs; Ctrl-R goes back
# up, Ctrl-C pages 10 lines down, onto the line of "6".
keys C-y
for i in $(seq 12); do keys -l "$i"; keys Enter; done
keys C-r; keys C-r; keys C-r; keys C-r
keys C-c
keys -l Z
keys S-F2
grep -qx "Z6" "$work/keys.DOC" || fail "Ctrl-C did not page down: $(bytes keys.DOC)"
# Alt-S: the statistics window, closed by Esc only.
keys M-s
expect "Lines      :"
expect "File Dirty :   No"
keys x
expect "File Dirty :"
keys Escape
expect_gone "File Dirty :"
keys Escape
expect "$menu_line"

# Output Context of Genesis 1:1 to 1:3 into the editor's file, at its cursor.
keys M; keys T
keys B; keys F
keys Down; keys Down
keys B; keys B
keys O; keys C; keys E
expect "$menu_line"
open_file keys
expect "In the beginning God created the heaven and the earth."
expect "Let there be light"
keys S-F2
keys Escape
grep -q "^Genesis 1:3 " "$work/keys.DOC" || fail "the verses are not in keys.DOC: $(cat "$work/keys.DOC")"

# The named keys of the editor from a real terminal: Ctrl-Left, Home,
# Delete, End, Backspace, Shift-F2; and Shift-F9, after which the typed
# "zz" is not written back at the end.
open_file clean create
keys -l "one two"
keys C-Left
keys -l X
keys Home
keys DC
keys End
keys BSpace
keys S-F2
[ "$(cat "$work/clean.DOC")" = "ne Xtw" ] || fail "clean.DOC is $(bytes clean.DOC)"
keys -l zz
keys S-F9
keys Escape
expect "$menu_line"

keys M-q
expect "tolvar ended with 0"
[ "$(cat "$work/clean.DOC")" = "ne Xtw" ] || fail "Shift-F9 did not clean: clean.DOC is $(bytes clean.DOC)"
echo "tmux editor: passed"
exit 0
