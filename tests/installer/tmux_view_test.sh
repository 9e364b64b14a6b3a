#!/usr/bin/env bash
# tmux_view_test.sh VIEW: the page viewer in a real terminal, as a person
# uses it. A shell in an 80x25 pane starts tolvar-view on a 60-line file: the
# first page shows line 1 at the top and the status line with the file's
# name, the lines shown and the keys; PgDn shows line 25 at the top; q ends
# the program with exit code 0, and the shell's prompt is back on a terminal
# in its normal mode, with nothing of the viewer left on the screen. Exits 77
# (skipped) without tmux.
set -u
bin=$1
sock="tolvar-view-test-$$"
tmux_without_data=1
source "$(dirname "$0")/../support/tmux_session.sh"

prompt='view-test$ '
for i in $(seq 60); do echo "manual line $i ends here"; done > "$work/manual.txt"
tm new-session -d -s t -x 80 -y 25 \
  "cd '$work' && env PS1='$prompt' HISTFILE=/dev/null bash --norc --noprofile -i"
expect "${prompt% }"
tm send-keys -t t -l "TERM=xterm-256color '$bin' manual.txt; echo \"view ended with \$?\"; "
tm send-keys -t t -l "if stty -a | tr ' ;' '\\n\\n' | grep -qxE -- '-icanon|-echo'; then echo 'terminal raw'; else echo 'terminal normal'; fi"
keys Enter

expect "manual.txt Line 1-24 of 60"
[ "$(screen | sed -n 1p)" = "manual line 1 ends here" ] || fail "line 1 is not at the top"
[ "$(screen | sed -n 24p)" = "manual line 24 ends here" ] || fail "line 24 is not above the status line"
screen | sed -n 25p | grep -qF "PgDn/Space next  PgUp/b back  Home End  Esc/q quit" ||
  fail "the status line does not show the keys"

keys NPage
expect "manual.txt Line 25-48 of 60"
[ "$(screen | sed -n 1p)" = "manual line 25 ends here" ] || fail "PgDn did not bring line 25 to the top"

keys q
expect "view ended with 0"
expect "terminal normal"
[ "$(tm display -p -t t '#{alternate_on}')" = 0 ] || fail "the alternate screen is still on"
[ "$(screen | grep -v '^$' | tail -1)" = "${prompt% }" ] || fail "the shell's prompt is not back"
screen | grep -qE "manual line|Line 25-48|PgDn/Space" && fail "the viewer's screen is still shown"
pgrep -x tolvar-view -P "$(tm display -p -t t '#{pane_pid}')" >/dev/null && fail "tolvar-view still runs"
echo "tmux view session: passed"
exit 0
