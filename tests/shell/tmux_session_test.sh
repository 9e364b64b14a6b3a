#!/usr/bin/env bash
# tmux_session_test.sh TOLVAR: runs tolvar in a real terminal as a person
# would: in an 80x25 tmux pane (a private tmux server) inside a folder with
# the King James data set, it looks at the first screen, finds a verse by
# its reference, steps with the arrows, searches the current word and goes
# to its next verse, then quits with Esc and Y and checks that the terminal
# is given back and the exit code is 0. Exits 77 (skipped) without tmux or
# without the data set (TOLVAR_KJV_DIR).
set -u
bin=$1
sock="tolvar-shell-test-$$"
source "$(dirname "$0")/../support/tmux_session.sh"

start_tolvar "$bin"

# The first screen: the word list around jesus, Genesis 1:1 in the verse window.
expect "In the beginning God created"
expect "Genesis 1:1"
screen | grep -qE '^.jesus +[0-9]+' || fail "no line for jesus in the word list"
expect "Find Search Next Previous Combined Mode Help Bookmark Output Editor Data"
[ "$(tm display -p -t t '#{alternate_on}')" = 1 ] || fail "tolvar does not use the alternate screen"

# Text mode, then F and a reference.
keys M
keys T
keys F
expect "Book Chapter:Verse"
tm send-keys -t t -l "Jn 3:16"
keys Enter
expect "John 3:16"
expect "For God so loved the world"
# The arrows step through the verses.
keys Down
expect "John 3:17"
keys Up
keys Up
expect "John 3:15"

# Search and Next on the current word (jesus).
keys S
expect "Matthew 1:1"
keys N
expect "Matthew 1:16"

# Esc asks; Y quits and gives the terminal back.
keys Escape
expect "Quit : (y/n)?"
keys y
expect "tolvar ended with 0"
[ "$(tm display -p -t t '#{alternate_on}')" = 0 ] || fail "the alternate screen is still on"
screen | grep -qF "Find Search Next" && fail "tolvar's screen is still shown"
echo "tmux session: passed"
exit 0
