#!/usr/bin/env bash
# tmux_notes_test.sh TOLVAR TOLVAR_INDEX: the notes in a real terminal, as a
# person uses them. A note "Grace" is created at John 3:16 with a text,
# attached at Romans 3:24 too, and the Verse list shows both; after Alt-Q and
# a new start the Notes list at John 3:16 offers it and Enter shows its text;
# tolvar-index prints it with both verses. Then the terminal is closed (a
# hang-up) while a new note is being written: started again, tolvar finds its
# text stored. Exits 77 (skipped) without tmux or without the data set
# (TOLVAR_KJV_DIR).
set -u
bin=$1
index=$2
sock="tolvar-notes-test-$$"
source "$(dirname "$0")/../support/tmux_session.sh"

menu_line="Find Search Next Previous Combined Mode Help Bookmark Output Editor Data"
notes_line="<Esc> Create Edit Delete Attach Notes Verse List Find Help"
# A session that outlives the ones this test closes, so that the tmux server
# stays up between them.
tm new-session -d -s keep -x 80 -y 25 "exec sleep 600"

# Moves the current verse from the notes menu.
go_to() {
  keys F
  expect "Book Chapter:Verse"
  keys -l "$1"
  keys Enter
  expect_gone "Book Chapter:Verse"
}

start_tolvar "$bin"
expect "$menu_line"
keys D
expect "$notes_line"
[ -e "$work/tolvar.dat" ] || fail "the first D made no notes database"
go_to "John 3:16"
expect "For God so loved the world"
keys C
expect "Subject of note"
keys -l Grace
keys Enter
expect "Grace"
keys -l "The free gift of God"
expect "The free gift of God"
keys Escape
expect "$notes_line"
go_to "Rom 3:24"
expect "Being justified freely by his grace"
keys A
keys V
expect "John 3:16"
expect "Romans 3:24"
# The list stands in the middle of the screen (its shadow follows its
# frame): the two entries, in order.
list=$(screen | grep -oE '║(John 3:16|Romans 3:24) *║█')
[ "$(echo "$list" | wc -l)" = 2 ] || fail "the Verse list is not the two verses: $list"
echo "$list" | head -1 | grep -qF "John 3:16" || fail "John 3:16 is not listed first"
keys Escape
keys Escape
expect "$menu_line"
keys M-q
expect "tolvar ended with 0"
tm kill-session -t t

start_tolvar "$bin"
expect "$menu_line"
keys D
expect "$notes_line"
go_to "John 3:16"
keys N
expect "Grace"
keys Enter
expect "The free gift of God"
keys Escape
expect "$menu_line"
keys M-q
expect "tolvar ended with 0"
tm kill-session -t t

printed=$(cd "$work" && "$index" notes .) || fail "tolvar-index notes failed: $printed"
echo "$printed" | grep -qF "Grace" || fail "tolvar-index does not print Grace: $printed"
echo "$printed" | grep -qF "The free gift of God" || fail "tolvar-index does not print the text: $printed"
echo "$printed" | grep -qF "John 3:16" || fail "tolvar-index does not print John 3:16: $printed"
echo "$printed" | grep -qF "Romans 3:24" || fail "tolvar-index does not print Romans 3:24: $printed"

# The terminal closes while a note is being written.
status="$work/status"
tm new-session -d -s t -x 80 -y 25 \
  "trap '' HUP; cd '$work' && TERM=xterm-256color '$bin'; echo \$? > '$status'"
expect "$menu_line"
keys D
expect "$notes_line"
keys C
expect "Subject of note"
keys -l Hope
keys Enter
keys -l "An anchor of the soul"
expect "An anchor of the soul"
shell_pid=$(tm display -p -t t '#{pane_pid}')
tm kill-session -t t
for _ in $(seq 100); do
  [ -s "$status" ] && break
  sleep 0.1
done
[ "$(cat "$status" 2>/dev/null)" = 129 ] || fail "after the hang-up tolvar ended with '$(cat "$status" 2>/dev/null)', not by SIGHUP (129)"
pgrep -P "$shell_pid" >/dev/null 2>&1 && fail "tolvar still runs after the hang-up"

start_tolvar "$bin"
expect "$menu_line"
keys D
expect "$notes_line"
keys L
expect "Hope"
keys Down
keys Enter
expect "An anchor of the soul"
keys Escape
keys M-q
expect "tolvar ended with 0"
echo "tmux notes: passed"
exit 0
