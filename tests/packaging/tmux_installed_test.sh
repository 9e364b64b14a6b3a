#!/usr/bin/env bash
# tmux_installed_test.sh CMAKE BUILD BINDIR SHAREDIR TOLVAR: tolvar installed
# with cmake --install into a prefix of its own, run in a real terminal (an
# 80x25 tmux pane) in folders of the King James data set:
#   - without a help file or palette of its own: no message about a missing
#     help file, the help from the prefix's share folder, and the colours of
#     the prefix's colours.pal (made distinct here: white on red);
#   - the same under NO_COLOR: the prefix's mono.pal (made distinct here:
#     bold everywhere), not its colours.pal;
#   - with its own palette (black on white) and its own, damaged, help file:
#     those are read, and the share folder's are not;
#   - the build tree's tolvar (TOLVAR) in a folder without a help file: the
#     help from the build's share folder.
# Exits 77 (skipped) without tmux or the data set (TOLVAR_KJV_DIR).
set -u
cmake=$1; build=$2; bindir=$3; sharedir=$4; built_tolvar=$5
sock="tolvar-installed-test-$$"
tmux_without_data=1
source "$(dirname "$0")/../support/tmux_session.sh"
[ -n "$data" ] && [ -s "$data/bible.ind" ] || { echo "King James data set missing: skipped"; exit 77; }

prefix="$work/prefix"
"$cmake" --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install failed"
# White on red everywhere: a screen in these colours read the share folder's
# palette; intense white on black everywhere (bold), its monochrome palette.
printf '\x47%.0s' $(seq 13) > "$prefix/$sharedir/colours.pal"
printf '\x0f%.0s' $(seq 13) > "$prefix/$sharedir/mono.pal"

data_folder() {
  mkdir "$work/$1"
  for f in "$data"/bible.ind "$data"/b[0-9][0-9]; do ln -s "$f" "$work/$1/"; done
}
# A session of its own keeps the server up between the runs.
tm new-session -d -s keep "exec sleep 600"
run_in() {  # FOLDER PROGRAM [ENVIRONMENT]
  tm kill-session -t t 2>/dev/null
  tm new-session -d -s t -x 80 -y 25 \
    "cd '$work/$1' && TERM=xterm-256color ${3:-} '$2'; echo \"tolvar ended with \$?\"; exec sleep 60"
}
# The title line's colours as tmux shows them: SGR codes of row 2 (the bookmark line).
bookmark_row() { tm capture-pane -e -p -t t | sed -n 2p; }
quit() {
  keys Escape
  keys Y
  expect "tolvar ended with 0"
}

# A folder with nothing but the data set.
data_folder plain
run_in plain "$prefix/$bindir/tolvar"
expect "In the beginning God created"
screen | grep -qF "Help System cannot find" && fail "the installed help file was not found"
bookmark_row | grep -qF $'\e[41m' || fail "not the share folder's palette (red background): $(bookmark_row | cat -v)"
keys H
expect "Book Names"
keys Escape
expect_gone "Book Names"
quit

# The same on a monochrome display.
run_in plain "$prefix/$bindir/tolvar" NO_COLOR=1
expect "In the beginning God created"
# The colour palette has no intense colour: nothing would be bold.
tm capture-pane -e -p -t t | grep -qF $'\e[1m' || fail "not the share folder's mono.pal (bold)"
quit

# A folder with its own palette and help file.
data_folder own
printf '\x70%.0s' $(seq 13) > "$work/own/colours.pal"
printf 'x' > "$work/own/marnoth.hlp"
run_in own "$prefix/$bindir/tolvar"
expect "Help file damaged: marnoth.hlp"
keys Enter
expect "In the beginning God created"
bookmark_row | grep -qF $'\e[47m' || fail "not the folder's own palette (white background): $(bookmark_row | cat -v)"
bookmark_row | grep -qF $'\e[41m' && fail "the share folder's palette was read"
quit

# The build tree's program finds the build's share folder.
run_in plain "$built_tolvar"
expect "In the beginning God created"
screen | grep -qF "Help System cannot find" && fail "the build's help file was not found"
keys H
expect "Book Names"
keys Escape
quit
echo "ok"
