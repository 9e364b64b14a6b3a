// The main menu's Combined command: the dialog in which the user builds the
// pattern of the combined search (generators, restricters, eliminators, or a
// typed phrase), counts the verses that match it, and starts, continues or
// backs up the search through its hits.
#include <optional>
#include <string>
#include <string_view>

#include "search/phrase.h"
#include "shell/search_dialog.h"
#include "shell/shell.h"
#include "ui/dialogs.h"
#include "ui/palette.h"
#include "ui/status_line.h"

namespace tolvar {

namespace {

constexpr char kPleaseWait[] = "Please Wait";
constexpr char kPhraseCaption[] = "Phrase";
constexpr char kTitle[] = "Words currently on search list: ";
constexpr char kRadiusTitle[] = "Radius";
constexpr char kPhraseTitle[] = "Phrase Search";
constexpr char kCombinedTitle[] = "Combined Search";
constexpr char kCountCaption[] = "Number of verses matching pattern >";
constexpr char kGeneratorsHeading[] = "Generators (verse must contain at least one)";
constexpr char kRestrictersHeading[] = "Restricters (verse must contain all)";
constexpr char kEliminatorsHeading[] = "Eliminators (verse must not contain)";

class CombinedSearchDialog {
 public:
  explicit CombinedSearchDialog(Shell& shell)
      : shell_(shell),
        window_(kColourMenu,
                Rect{kSearchDialogTop, kSearchDialogLeft, kSearchDialogWidth, kSearchDialogHeight},
                {.framed = true}) {}

  // The dialog, until Esc.
  void run();

 private:
  // The dialog's loop of keys, until Esc, with the dialog's line on the
  // status line (popped before the window is hidden).
  void runKeys();
  // Opens the window when it is closed and draws the pattern into it.
  void redraw();
  // Writes a heading and the words of a list, each on a line of its own.
  void writeList(std::string_view heading, const ItemList& list);
  // The browsing keys, N, P and S show verses in the verse window, which the
  // dialog window covers: the window closes first, so that its saved screen
  // is not put back over what they showed, and stays closed until the next
  // redraw.
  void stepAside();
  // O: counts the verses of the pattern in the range.
  void count();

  Shell& shell_;
  TextWindow window_;
  // What the window shows is out of date, or the window is to come back:
  // redraw before the next key.
  bool redrawPending_ = true;
};

void CombinedSearchDialog::run() {
  SearchLists& lists = shell_.lists;
  if (lists.rangeChanged) {
    lists.matchCount = -1;
    lists.rangeChanged = false;
  }
  runKeys();
  window_.hideWindow();
}

void CombinedSearchDialog::runKeys() {
  SearchLists& lists = shell_.lists;
  const StatusScope status(kSearchDialogLine);
  for (;;) {
    if (redrawPending_) {
      redraw();
      redrawPending_ = false;
    }
    const std::uint8_t scan = scanCode(shell_.mainKeys.nextKey());
    // Each key is a command of its own, as in the main menu: it may release
    // the loaded lists once when memory runs short.
    shell_.words().endCommand();
    if (BrowsingDisplay::isBrowseKey(scan)) {
      stepAside();
      shell_.display.browseKey(scan);
      continue;
    }
    if (scan == kScanEsc) return;
    switch (scan) {
      case scanCodeOf('a'):
      case scanCodeOf('d'):
        chooseListAndApply(shell_, scan == scanCodeOf('a') ? ListAction::add : ListAction::remove);
        redrawPending_ = true;
        lists.matchCount = -1;
        break;
      case scanCodeOf('f'):
        shell_.findWord();
        break;
      case scanCodeOf('o'):
        count();
        break;
      case scanCodeOf('s'): {
        stepAside();
        HitNavigation nav = shell_.navigation();
        startCombinedSearch(nav);
        break;
      }
      case scanCodeOf('n'): {
        stepAside();
        HitNavigation nav = shell_.navigation();
        nextHit(nav);
        break;
      }
      case scanCodeOf('p'): {
        stepAside();
        HitNavigation nav = shell_.navigation();
        previousHit(nav);
        break;
      }
      case scanCodeOf('v'):
        redrawPending_ = true;
        break;
      case scanCodeOf('w'):
        wipeLists(lists);
        redrawPending_ = true;
        break;
      case scanCodeOf('q'):
        // A phrase that was too long has already reset the phrase and the
        // radius, so the pattern has changed unless the prompt was cancelled.
        if (askPhraseAnswer(shell_) != PhraseAnswer::cancelled) {
          redrawPending_ = true;
          lists.matchCount = -1;
        }
        break;
      case scanCodeOf('h'):
      case kScanF1:
        showHelp(kSearchDialogHelp);
        break;
      default:
        break;
    }
  }
}

void CombinedSearchDialog::redraw() {
  const SearchLists& lists = shell_.lists;
  // Without memory the dialog is written over the screen unsaved and tried again at the next redraw.
  if (!window_.isShown()) (void)window_.showWindow();
  window_.paintWindow();
  window_.writeString(kTitle);
  if (lists.radius != 0) {
    window_.writeString(kRadiusTitle);
    window_.writeNumber(lists.radius, kSearchRadiusColumns);
  } else if (lists.phraseLength > 0) {
    window_.writeString(kPhraseTitle);
  } else {
    window_.writeString(kCombinedTitle);
  }
  window_.setWindowCursor(1, 0);
  writeList(kGeneratorsHeading, lists.generators);
  writeList(kRestrictersHeading, lists.restricters);
  writeList(kEliminatorsHeading, lists.eliminators);
  if (lists.matchCount >= 0) {
    window_.writeString(kCountCaption);
    window_.writeNumber(lists.matchCount, kMatchCountColumns);
  }
}

void CombinedSearchDialog::writeList(std::string_view heading, const ItemList& list) {
  window_.writeString(heading);
  window_.lineFeed();
  for (const WordRecord* word : showList(list)) {
    window_.writeString(word->view());
    window_.lineFeed();
  }
}

void CombinedSearchDialog::stepAside() { window_.hideWindow(); }

void CombinedSearchDialog::count() {
  const StatusScope status(kPleaseWait);
  const VerseRef before = shell_.currentVerse;
  countMatches(shell_.lists, shell_.searchContext(), shell_.currentVerse);
  // The count leaves the current verse on the last match: the verse window
  // under the dialog shows it before the dialog comes back.
  if (shell_.currentVerse != before) {
    stepAside();
    shell_.display.present(shell_.currentVerse);
  }
  // Also after "No active search list": the count of 0 shows at once.
  redrawPending_ = true;
}

}  // namespace

PhraseAnswer askPhraseAnswer(Shell& shell) {
  char typed[kPhraseFieldSize] = {};
  if (!inputLine(shell.mainKeys, kPhraseCaption, typed, sizeof typed, kPhraseHelp))
    return PhraseAnswer::cancelled;
  return applyPhrase(shell.lists, shell.words(), typed) ? PhraseAnswer::applied : PhraseAnswer::rejected;
}

namespace {

// Asks which list, with kListChoiceLine on the status line; none after Esc.
std::optional<ListChoice> askListChoice(Shell& shell) {
  const StatusScope status(kListChoiceLine);
  for (;;) {
    switch (scanCode(shell.mainKeys.nextKey())) {
      case kScanEsc:
        return std::nullopt;
      case scanCodeOf('g'):
        return ListChoice::generators;
      case scanCodeOf('r'):
        return ListChoice::restricters;
      case scanCodeOf('e'):
        return ListChoice::eliminators;
      default:
        break;
    }
  }
}

}  // namespace

bool chooseListAndApply(Shell& shell, ListAction action) {
  const std::optional<ListChoice> choice = askListChoice(shell);
  if (!choice) return false;
  if (shell.currentWord != nullptr)
    applyToList(shell.lists, *choice, action, *shell.currentWord, shell.words());
  else
    shell.lists.phraseLength = 0;  // nothing to add or remove in an empty vocabulary
  return true;
}

void Shell::combinedSearch() {
  CombinedSearchDialog dialog(*this);
  dialog.run();
}

}  // namespace tolvar
