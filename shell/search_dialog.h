// The dialogs that build and drive the combined search: the "Combined"
// dialog with the three search lists, the list choice of its Add and Delete
// keys, and the "Phrase" prompt of the quick search.
#pragma once

#include <cstdint>

#include "search/search_lists.h"

namespace tolvar {

class Shell;

// The dialog window: framed, over the verse window beside the word list.
constexpr int kSearchDialogTop = 3;
constexpr int kSearchDialogLeft = 23;
constexpr int kSearchDialogWidth = 57;
constexpr int kSearchDialogHeight = 20;
// Columns of the radius in the title and of the count of matching verses.
constexpr int kSearchRadiusColumns = 2;
constexpr int kMatchCountColumns = 5;

constexpr char kSearchDialogLine[] =
    "<Esc> Add Delete Find Occurences Search Next Previous View Wipe Quick Help";
constexpr char kListChoiceLine[] = "<Esc> Generator Restriction Eliminator";
constexpr char kSearchDialogHelp[] = "Complex Search";
constexpr char kPhraseHelp[] = "Quick Search";

// What became of a "Phrase" prompt.
enum class PhraseAnswer {
  cancelled,  // Esc
  rejected,   // "Phrase too long"
  applied,    // the pattern was taken (or only its prefixes, or nothing)
};

// The "Phrase" prompt (69 characters, help topic "Quick Search"), read
// through the main quick-key reader; the typed text becomes the search
// pattern (see applyPhrase).
PhraseAnswer askPhraseAnswer(Shell& shell);

// Asks on the status line for a list (Esc, G, R or E; other keys are
// ignored) and adds the current word to it or removes it from it, as
// `action` says; the exact phrase is dropped. False when Esc cancelled the
// choice.
bool chooseListAndApply(Shell& shell, ListAction action);

}  // namespace tolvar
