#!/usr/bin/env bash
# tmux_printer_test.sh TOLVAR: output to a printer whose spooler reads
# nothing, in a real terminal. A fake lpr first on PATH sleeps without
# reading its input; Output, Context over the whole Bible, Printer fills what
# the spooler's input can hold, yet Esc, and in a second run Q, stop the run
# and give back the main menu; the spooler is ended, and Alt-Q quits with 0.
# Exits 77 (skipped) without tmux or without the data set (TOLVAR_KJV_DIR).
set -u
bin=$1
sock="tolvar-printer-test-$$"
source "$(dirname "$0")/../support/tmux_session.sh"

menu_line="Find Search Next Previous Combined Mode Help Bookmark Output Editor Data"
mkdir "$work/bin"
printf '#!/bin/sh\necho $$ >> "%s/spooler.pids"\nexec /bin/sleep 600\n' "$work" > "$work/bin/lpr"
chmod 755 "$work/bin/lpr"
tm new-session -d -s t -x 80 -y 25 \
  "cd '$work' && PATH='$work/bin':\$PATH TERM=xterm-256color '$bin'; echo \"tolvar ended with \$?\"; exec sleep 60"
expect "$menu_line"

for stop in Escape q; do
  keys O
  keys C
  keys P
  expect "Cease Slower Faster Quit"
  sleep 1  # the spooler's input is full by now and the run waits on it
  keys "$stop"
  expect_gone "Cease Slower Faster Quit"
  expect "$menu_line"
done

[ "$(wc -l < "$work/spooler.pids")" -eq 2 ] || fail "the spooler did not start twice"
while read -r pid; do
  kill -0 "$pid" 2>/dev/null && fail "the spooler $pid still runs"
done < "$work/spooler.pids"

keys M-q
expect "tolvar ended with 0"
[ "$(tm display -p -t t '#{alternate_on}')" = 0 ] || fail "the alternate screen is still on"
echo "tmux printer: passed"
exit 0
