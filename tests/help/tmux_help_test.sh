#!/usr/bin/env bash
# tmux_help_test.sh TOLVAR: help in a real terminal, as a person would use it.
# In the Text display F asks for "Book Chapter:Verse"; F1 there shows the
# "Book Names" topic in the help window beside the list of all topics; Esc
# leaves help and gives the prompt back as it was, which still takes a
# reference. Exits 77 (skipped) without tmux or the King James data set.
set -u
bin=$1
sock="tolvar-help-test-$$"
source "$(dirname "$0")/../support/tmux_session.sh"
[ -e "$work/marnoth.hlp" ] || { echo "no help file in the data set: skipped"; exit 77; }

start_tolvar "$bin"
expect "In the beginning God created"
keys M
keys T
keys F
expect "Book Chapter:Verse"
tm send-keys -t t -l "Jn"
sleep 0.2
prompt=$(screen | grep -F "Book Chapter:Verse")

keys F1
expect "Type a book by its abbreviation"
expect "Gen  Genesis"
# the topic list stands at the left (columns 1 to 18), beside the help text
for topic in "General" "Book Names NT" "Quick Search" "Macros"; do
  screen | cut -c1-20 | grep -qF "$topic" || fail "the topic list lacks $topic"
done

keys Escape
expect_gone "Type a book by its abbreviation"
[ "$(screen | grep -F "Book Chapter:Verse")" = "$prompt" ] || fail "the prompt is not as it was"
tm send-keys -t t -l " 3:16"
keys Enter
expect "For God so loved the world"
keys Escape
expect "Quit : (y/n)?"
keys y
expect "tolvar ended with 0"
echo "tmux help session: passed"
exit 0
