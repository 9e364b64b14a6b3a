// The two prompts that move the browsing position: "Book Chapter:Verse" for
// the current verse and "Word to find" for the current word.
#include "search/phrase.h"
#include "shell/shell.h"
#include "ui/dialogs.h"

namespace tolvar {

namespace {

// Bytes of the two prompts' input buffers (29 characters each).
constexpr int kReferenceField = 30;
constexpr int kWordField = 30;
constexpr char kReferenceHelp[] = "Book Names";

}  // namespace

void Shell::askReference() {
  char typed[kReferenceField] = {};
  if (!inputLine(mainKeys, "Book Chapter:Verse", typed, kReferenceField, kReferenceHelp)) return;
  VerseRef ref = currentVerse;
  switch (parseReference(typed, ref)) {
    case ReferenceParse::invalidFormat:
      messageBox("Invalid format for verse description");
      return;
    case ReferenceParse::unknownBook:
      messageBox("Book name not recognised");
      return;
    case ReferenceParse::ok:
      break;
  }
  currentVerse = ref;
  settle(currentVerse, text(), &display);
}

void Shell::findWord() {
  char typed[kWordField] = {};
  if (!inputLine(mainKeys, "Word to find", typed, kWordField, nullptr)) return;
  WordRecord* found = tolvar::findWord(words(), typed);
  if (found == nullptr) return;
  currentWord = found;
  display.showWordList(false);
}

}  // namespace tolvar
