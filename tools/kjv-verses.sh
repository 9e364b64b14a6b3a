#!/usr/bin/env bash
# Turns the output of `bible -l0 ge1:1-re22:21` (chapter headings such as
# "Genesis 1" followed by numbered verses) into tolvar-index input lines:
# "<book> <chapter>:<verse> <text>". Books are counted in the order their
# headings first appear, so the heading names themselves do not matter.
set -euo pipefail
exec awk '
BEGIN {
  n = split("Gen Ex Lev Num Deu Jos Jud Ru 1Sam 2Sam 1Ki 2Ki 1Chr 2Chr Ezr Neh Est Job Psa Prov Ecc Song Isa Jer Lam Eze Dan Hos Joe Amos Oba Jon Mic Nah Hab Zep Hag Zec Mal Mat Mar Lu Jn Acts Rom 1Co 2Co Gal Eph Php Col 1Th 2Th 1Ti 2Ti Tit Phl Heb Jam 1Pe 2Pe 1Jn 2Jn 3Jn Jude Rev", abbr, " ")
  book = 0; last = ""
}
/^[^ \t].* [0-9]+[ \t]*$/ {
  line = $0; sub(/[ \t]+$/, "", line)
  chapter = line; sub(/.* /, "", chapter)
  name = line; sub(/ [0-9]+$/, "", name)
  if (name != last) { book++; last = name }
  next
}
/^[ \t]+[0-9]+ / {
  verse = $1
  text = $0; sub(/^[ \t]+[0-9]+ /, "", text); sub(/[ \t\r]+$/, "", text)
  if (book < 1 || book > n) { print "kjv-verses: verse outside a book" > "/dev/stderr"; exit 1 }
  print abbr[book] " " chapter ":" verse " " text
  next
}
'
