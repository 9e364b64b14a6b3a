#!/usr/bin/env bash
# tmux_search_test.sh TOLVAR TOLVAR_INDEX: the combined search in a real
# terminal, as a person would use it. In an 80x25 tmux pane (a private tmux
# server) inside a folder with the King James data set: C opens the dialog,
# Q takes the phrase "the lord thy god", O counts its verses (compared with
# the command-line search of tolvar-index when it has one), S and N step
# through the hits with the search words in the highlight colour, P goes
# back, Esc leaves the dialog and Esc Y quits. Exits 77 (skipped) without
# tmux or without the data set (TOLVAR_KJV_DIR).
set -u
bin=$1
index=${2:-}
sock="tolvar-search-test-$$"
source "$(dirname "$0")/../support/tmux_session.sh"
# The reference of the last verse in the verse window (on a line of its own).
last_reference() {
  screen | grep -oE '║[1-3]?[A-Z][a-z]+ [0-9]+:[0-9]+ *║$' | tail -1 | sed 's/║//g; s/ *$//'
}
# waits up to 10 s until the last verse shown is the reference
expect_verse() {
  for _ in $(seq 100); do
    [ "$(last_reference)" = "$1" ] && return 0
    sleep 0.1
  done
  fail "the last verse shown is '$(last_reference)', not '$1'"
}

# What the command-line search says, when tolvar-index has it; otherwise the
# figures of the King James text.
count=""
hits=()
if [ -n "$index" ] && [ -x "$index" ]; then
  count=$("$index" search --count "$data" the lord thy god 2>/dev/null)
  mapfile -t hits < <("$index" search "$data" the lord thy god 2>/dev/null | head -3 |
                      grep -oE '^[1-3]?[A-Z][a-z]+ [0-9]+:[0-9]+')
fi
if ! [[ "$count" =~ ^[0-9]+$ ]] || [ "${#hits[@]}" -ne 3 ]; then
  echo "no command-line search: using the known figures"
  count=394
  hits=("Genesis 3:14" "Genesis 24:7" "Genesis 26:24")
fi

start_tolvar "$bin"
expect "In the beginning God created"
expect "Find Search Next Previous Combined Mode Help Bookmark Output Editor Data"

# C: the dialog over the verse window, with its menu line.
keys C
expect "Words currently on search list: Combined Search"
expect "Generators (verse must contain at least one)"
expect "Restricters (verse must contain all)"
expect "Eliminators (verse must not contain)"
expect "<Esc> Add Delete Find Occurences Search Next Previous View Wipe Quick Help"

# Q: the phrase; the rarest word becomes the generator, the others restricters.
keys Q
expect "Phrase"
expect "F1=Help"
tm send-keys -t t -l "the lord thy god"
keys Enter
expect_gone "F1=Help"
generators=$(screen | grep -A1 -F "Generators (verse" | tail -1)
[[ "$generators" == *"║god "* ]] || fail "god is not the generator: '$generators'"
restricters=$(screen | grep -A3 -F "Restricters (verse" | tail -3 | grep -oE '║(thy|lord|the) ' | tr -d '║ ' | tr '\n' ' ')
[ "$restricters" = "thy lord the " ] || fail "the restricters are '$restricters'"

# O: the count of verses matching the pattern.
keys O
expect "Number of verses matching pattern >"
shown=$(screen | grep -oE 'Number of verses matching pattern > *[0-9]+' | grep -oE '[0-9]+$')
[ "$shown" = "$count" ] || fail "the count shown is '$shown', the search finds '$count'"

# S: the first hit, with the four words in the highlight colour.
keys S
expect_gone "Words currently on search list"
expect_verse "${hits[0]}"
if [ "${hits[0]}" = "Genesis 3:14" ]; then
  line=$(tm capture-pane -e -p -t t | grep -F "serpent, Because" | tail -1)
  [ -n "$line" ] || fail "Genesis 3:14 is not shown"
  # the colour in force before a piece of the line (a sed pattern)
  sgr_before() { printf '%s' "$line" | sed -n "s/.*\(\x1b\[[0-9;]*m\)$1.*/\1/p" | cat -v; }
  highlighted=$(sgr_before 'the LORD God ')
  plain=$(sgr_before 'said unto ')
  [ -n "$highlighted" ] && [ -n "$plain" ] || fail "no colours on the line: $(printf '%s' "$line" | cat -v)"
  [ "$highlighted" != "$plain" ] || fail "the search words are not highlighted: $(printf '%s' "$line" | cat -v)"
  [ "$(sgr_before 'the \x1b\[[0-9;]*mserpent')" = "$highlighted" ] || fail "the second 'the' is not highlighted"
  [ "$(sgr_before 'serpent, ')" = "$plain" ] || fail "'serpent' is highlighted"
fi

# N: the next hits.
keys N
expect_verse "${hits[1]}"
keys N
expect_verse "${hits[2]}"
# P: the newest hit once more, then back through the history.
keys P
expect_verse "${hits[2]}"
keys P
expect_verse "${hits[1]}"
keys P
expect_verse "${hits[0]}"
keys P
expect "Exhausted history : Press any key"
keys Space
expect_gone "Exhausted history"

# V brings the dialog back with the count; Esc leaves it.
keys V
expect "Number of verses matching pattern >"
keys Escape
expect "Find Search Next Previous Combined Mode Help Bookmark Output Editor Data"
expect_gone "Words currently on search list"

keys Escape
expect "Quit : (y/n)?"
keys y
expect "tolvar ended with 0"
echo "tmux search session: passed"
exit 0
