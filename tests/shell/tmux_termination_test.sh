#!/usr/bin/env bash
# tmux_termination_test.sh TOLVAR TOLVAR_INDEX: tolvar in a real terminal
# ended by a signal or a hang-up instead of by its own keys. SIGTERM at the
# main menu, SIGINT at the Quit question and SIGTERM in the middle of an
# Output run on the screen (which waits between its verses) each end the
# program through its tear-down: it goes away, the pane's shell sees it
# ended by that signal and the terminal is back in its normal mode. So does
# SIGQUIT with a changed file open in the editor and a changed note open:
# the file is written back, the note stored (tolvar-index prints it), and
# no core is dumped. Closing the terminal (tmux kill-session, a hang-up)
# leaves no tolvar behind, and it too ends by the signal, SIGHUP; a hang-up
# while the editor holds unsaved edits leaves the edited file on disk. Exits
# 77 (skipped) without tmux or without the data set (TOLVAR_KJV_DIR).
set -u
bin=$1
index=$2
sock="tolvar-termination-test-$$"
source "$(dirname "$0")/../support/tmux_session.sh"

menu_line="Find Search Next Previous Combined Mode Help Bookmark Output Editor Data"
# A session that outlives the others: closing the last one would end the
# tmux server, and a session started while it goes down could be lost.
tm new-session -d -s keep -x 80 -y 25 "exec sleep 600"

# Starts tolvar in the pane, after the shell commands $1 when given; when it
# ends the pane shows its exit code and the terminal's mode.
start_checked() {
  tm new-session -d -s t -x 80 -y 25 \
    "cd '$work' && ${1:-} TERM=xterm-256color '$bin'; echo \"tolvar ended with \$?\";
     if stty -a | tr ' ;' '\n\n' | grep -qxE -- '-icanon|-echo'; then echo 'terminal raw'; else echo 'terminal normal'; fi;
     exec sleep 60"
}

# The pid of tolvar: the only child of the pane's shell.
program_pid() {
  local shell pid
  shell=$(tm display -p -t t '#{pane_pid}')
  for _ in $(seq 50); do
    pid=$(pgrep -P "$shell" -x tolvar)
    [ -n "$pid" ] && { echo "$pid"; return 0; }
    sleep 0.1
  done
  return 1
}

# True while the process runs (a zombie counts as gone: it has ended).
running() {
  [ -r "/proc/$1/stat" ] || return 1
  local state
  state=$(sed 's/.*) //' "/proc/$1/stat" | cut -d' ' -f1)
  [ "$state" != Z ]
}

# Waits up to 10 s for the process to end.
wait_gone() {
  for _ in $(seq 100); do
    running "$1" || return 0
    sleep 0.1
  done
  fail "tolvar ($1) still runs after $2"
}

# Sends the signal $1 to tolvar, which shows $2 now, and checks the end.
signal_and_check() {
  local signal=$1 number=$2 pid
  pid=$(program_pid) || fail "no tolvar process in the pane"
  kill "-$signal" "$pid"
  wait_gone "$pid" "SIG$signal"
  expect "tolvar ended with $((128 + number))"
  expect "terminal normal"
  [ "$(tm display -p -t t '#{alternate_on}')" = 0 ] || fail "the alternate screen is still on after SIG$signal"
  screen | grep -qF "$menu_line" && fail "tolvar's screen is still shown after SIG$signal"
  tm kill-session -t t
}

# SIGTERM at the main menu.
start_checked
expect "$menu_line"
signal_and_check TERM 15

# SIGINT (only kill sends it: Ctrl-C is a key in raw mode) at the Quit
# question, which a signal answers No without quitting by itself.
start_checked
expect "$menu_line"
keys Escape
expect "Quit : (y/n)?"
signal_and_check INT 2

# SIGTERM while an Output run shows the whole Bible verse by verse.
start_checked
expect "$menu_line"
keys O
keys C
keys S
expect "Cease Slower Faster Quit"
signal_and_check TERM 15

# SIGQUIT (only kill sends it: Ctrl-\ is a key in raw mode) while a file
# with unsaved edits is open in the editor and a new note with its text is
# open in the notes menu. Core dumps are allowed as far as they can be: a
# core would be written into the working folder.
start_checked "ulimit -c unlimited 2>/dev/null;"
expect "$menu_line"
keys E
expect "File to edit"
keys -l quitdraft
keys Enter
expect "File does not exist, create"
keys y
expect "(Esc) <Shift>F2=Save"
keys -l "edited before SIGQUIT"
expect "edited before SIGQUIT"
keys Escape
expect "$menu_line"
[ -s "$work/quitdraft.DOC" ] && fail "quitdraft.DOC was written before SIGQUIT"
keys D
expect "<Esc> Create Edit Delete Attach Notes Verse List Find Help"
keys C
expect "Subject of note"
keys -l Patience
keys Enter
keys -l "Let patience have her perfect work"
expect "Let patience have her perfect work"
signal_and_check QUIT 3
[ "$(cat "$work/quitdraft.DOC" 2>/dev/null)" = "edited before SIGQUIT" ] ||
  fail "after SIGQUIT quitdraft.DOC holds '$(cat "$work/quitdraft.DOC" 2>/dev/null)'"
printed=$(cd "$work" && "$index" notes .) || fail "tolvar-index notes failed after SIGQUIT: $printed"
echo "$printed" | grep -qF "Patience" || fail "the note is not stored after SIGQUIT: $printed"
echo "$printed" | grep -qF "Let patience have her perfect work" ||
  fail "the note's text is not stored after SIGQUIT: $printed"
ls "$work" | grep -q '^core' && fail "SIGQUIT left a core: $(ls "$work")"

# A hang-up: the pane's shell ignores SIGHUP, so that it outlives the closed
# terminal and writes down how tolvar ended.
status="$work/status"
tm new-session -d -s t -x 80 -y 25 \
  "trap '' HUP; cd '$work' && TERM=xterm-256color '$bin'; echo \$? > '$status'"
expect "$menu_line"
keys O
keys C
keys S
expect "Cease Slower Faster Quit"
pid=$(program_pid) || fail "no tolvar process in the pane"
tm kill-session -t t
wait_gone "$pid" "the hang-up"
for _ in $(seq 100); do
  [ -s "$status" ] && break
  sleep 0.1
done
[ "$(cat "$status" 2>/dev/null)" = 129 ] || fail "after the hang-up tolvar ended with '$(cat "$status" 2>/dev/null)', not by SIGHUP (129)"
# A hang-up while the editor holds unsaved edits: the closed terminal ends
# tolvar through its tear-down, which writes the edited file back.
status="$work/status-editor"
tm new-session -d -s t -x 80 -y 25 \
  "trap '' HUP; cd '$work' && TERM=xterm-256color '$bin'; echo \$? > '$status'"
expect "$menu_line"
keys E
expect "File to edit"
keys -l draft
keys Enter
expect "File does not exist, create"
keys y
expect "(Esc) <Shift>F2=Save"
keys -l "words typed and never saved"
expect "words typed and never saved"
[ -s "$work/draft.DOC" ] && fail "draft.DOC was written before the hang-up"
pid=$(program_pid) || fail "no tolvar process in the pane"
tm kill-session -t t
wait_gone "$pid" "the hang-up in the editor"
[ "$(cat "$work/draft.DOC")" = "words typed and never saved" ] ||
  fail "after the hang-up draft.DOC holds '$(cat "$work/draft.DOC")'"
echo "tmux termination: passed"
exit 0
