// Moving a reference onto a verse that exists (settle) and the six
// navigation steps (previous/next book, chapter, verse).
#pragma once

#include <cstdint>

#include "core/verse_ref.h"

namespace tolvar {

class ScriptureText;

// What settle asks to show the verse it arrived at; the shell's browsing
// display implements it (verse output into the verse window).
class VersePresenter {
 public:
  virtual ~VersePresenter() = default;
  virtual void present(const VerseRef& ref) = 0;
};

// Navigation steps for step(). settleOnly, and every value above it, moves
// nothing and only settles.
enum class StepKind : std::uint16_t {
  previousBook = 0,
  previousChapter = 1,
  previousVerse = 2,
  nextBook = 3,
  nextChapter = 4,
  nextVerse = 5,
  settleOnly = 6,
};

// Moves ref onto a verse that exists: verse 0 means the last verse of the
// previous chapter, chapter 0 the last chapter of the previous book, book 0
// Genesis 1:1; 255 means the last chapter or verse; a missing verse moves to
// the next chapter, a missing chapter to the next book. Returns true when it
// stopped at lastVerse because ref lay beyond the last book of the book file
// list, else false. If presenter is given, the verse arrived at is handed to
// it (show set), lastVerse too when the clamp stopped there (unless the book
// file list is shorter than the tables); no presenter means show clear.
bool settle(VerseRef& ref, ScriptureText& text, VersePresenter* presenter);

// Applies one navigation step (byte arithmetic that wraps) and settles with
// show set; returns what settle returns.
bool step(VerseRef& ref, StepKind kind, ScriptureText& text, VersePresenter* presenter);

}  // namespace tolvar
