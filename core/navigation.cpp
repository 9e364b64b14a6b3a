// settle and the navigation steps.
#include "core/navigation.h"

#include "core/scripture_text.h"

namespace tolvar {

namespace {

// A reference beyond the last book stops at Revelation 22:21, which is shown
// like any verse settled on (so the window never keeps a verse the reference
// has left), as long as the book file list has that book.
bool clampToEnd(VerseRef& ref, int books, VersePresenter* presenter) {
  ref = lastVerse;
  if (presenter != nullptr && lastVerse.book <= books) presenter->present(ref);
  return true;
}

}  // namespace

bool settle(VerseRef& ref, ScriptureText& text, VersePresenter* presenter) {
  const int books = text.words().bookCount();
  if (ref.verse == 0) {
    ref.verse = 255;
    --ref.chapter;
  }
  if (ref.chapter == 0) {
    ref.chapter = 255;
    if (ref.verse != 255) ref.verse = 1;
    --ref.book;
  }
  if (ref.book == 0) ref = firstVerse;
  if (ref.book > books) return clampToEnd(ref, books, presenter);
  bool found = text.readVerse(ref, VerseCheck::checked) != nullptr;
  if (!found && ref.chapter != 0) {
    ++ref.chapter;
    ref.verse = 1;
    found = text.readVerse(ref, VerseCheck::checked) != nullptr;
  }
  if (!found) {
    if (ref.book + 1 > books) return clampToEnd(ref, books, presenter);
    ++ref.book;
    ref.chapter = 1;
    ref.verse = 1;
    text.readVerse(ref, VerseCheck::trusted);
  }
  if (presenter != nullptr) presenter->present(ref);
  return false;
}

bool step(VerseRef& ref, StepKind kind, ScriptureText& text, VersePresenter* presenter) {
  switch (kind) {
    case StepKind::previousBook:
      if (ref.chapter == 1 && ref.verse == 1) --ref.book;
      ref.chapter = 1;
      ref.verse = 1;
      break;
    case StepKind::previousChapter:
      if (ref.verse == 1) --ref.chapter;
      ref.verse = 1;
      break;
    case StepKind::previousVerse:
      --ref.verse;
      break;
    case StepKind::nextBook:
      ++ref.book;
      ref.chapter = 1;
      ref.verse = 1;
      break;
    case StepKind::nextChapter:
      ++ref.chapter;
      ref.verse = 1;
      break;
    case StepKind::nextVerse:
      ++ref.verse;
      break;
    case StepKind::settleOnly:
    default:
      break;
  }
  return settle(ref, text, presenter);
}

}  // namespace tolvar
