# tmux_session.sh: what the tmux tests of tolvar share. Source it with the
# name of the test's tmux socket in $sock; it checks that tmux and the King
# James data set (TOLVAR_KJV_DIR) are there (else exits 77, skipped), makes a
# working folder $work that links the data files (a test of a program that
# reads no data sets tmux_without_data=1 first: then $work starts empty and
# the data set is not needed), and defines:
#   tm ARGS       tmux on the private server
#   start_tolvar BIN   starts BIN in an 80x25 pane "t" inside $work; when it
#                 ends the pane shows "tolvar ended with CODE"
#   screen        the pane's text
#   keys KEYS     send-keys, then a short pause
#   expect TEXT / expect_gone TEXT   wait up to 10 s for TEXT to show / go
#   fail MESSAGE  prints the message and the screen, exits 1
command -v tmux >/dev/null || { echo "tmux is missing: skipped"; exit 77; }
data=${TOLVAR_KJV_DIR:-}
if [ -z "${tmux_without_data:-}" ]; then
  [ -n "$data" ] && [ -s "$data/bible.ind" ] || { echo "King James data set missing: skipped"; exit 77; }
fi

work=$(mktemp -d)
tm() { tmux -L "$sock" -f /dev/null "$@"; }
trap 'tm kill-server 2>/dev/null; rm -rf "$work"' EXIT
# A session that lasts the whole test keeps the server up, so that a test may
# kill its session "t" and start another at once: with no session left the
# server would be exiting just as the next one asks it for a new session.
tm new-session -d -s keep "exec sleep 3600"
if [ -z "${tmux_without_data:-}" ]; then
  for f in "$data"/bible.ind "$data"/b[0-9][0-9] "$data"/marnoth.hlp; do
    [ -e "$f" ] && ln -s "$f" "$work/"
  done
fi

fail() {
  echo "FAILED: $*"
  echo "---- screen ----"
  tm capture-pane -p -t t
  exit 1
}
screen() { tm capture-pane -p -t t; }
expect() {
  for _ in $(seq 100); do
    screen | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  fail "the screen never showed '$1'"
}
expect_gone() {
  for _ in $(seq 100); do
    screen | grep -qF -- "$1" || return 0
    sleep 0.1
  done
  fail "the screen still shows '$1'"
}
keys() { tm send-keys -t t "$@"; sleep 0.2; }
start_tolvar() {
  tm new-session -d -s t -x 80 -y 25 \
    "cd '$work' && TERM=xterm-256color '$1'; echo \"tolvar ended with \$?\"; exec sleep 60"
}
