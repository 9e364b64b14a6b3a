// The main menu: the command loop that reads one key at a time, offers it to
// the browsing keys and dispatches the rest by scan code.
#include "shell/shell.h"
#include "ui/dialogs.h"
#include "ui/status_line.h"

namespace tolvar {

namespace {

constexpr char kMainMenuLine[] =
    "Find Search Next Previous Combined Mode Help Bookmark Output Editor Data";
constexpr char kGeneralHelp[] = "General";

constexpr std::uint8_t kScanE = 18, kScanO = 24, kScanP = 25, kScanS = 31, kScanD = 32,
                       kScanF = 33, kScanH = 35, kScanC = 46, kScanB = 48, kScanN = 49,
                       kScanM = 50;

}  // namespace

void Shell::mainMenu() {
  setStatus(kMainMenuLine);
  display.showContextLine();
  for (;;) {
    const Key key = mainKeys.nextKey();
    if (key == kKeyAltQ) return;
    words().endCommand();
    const std::uint8_t scan = scanCode(key);
    if (display.browseKey(scan)) continue;
    switch (scan) {
      case kScanEsc:
        if (askYesNo("Quit")) return;
        break;
      case kScanE:
        runEditor();
        break;
      case kScanO:
        outputMenu();
        break;
      case kScanP:
        previousWordHit();
        break;
      case kScanS:
        if (charCode(key) == 0) reportMemory();
        else if (currentWord != nullptr) firstOccurrence();
        break;
      case kScanD:
        dataMenu();
        break;
      case kScanF:
        if (display.mode() == kModeWord) findWord();
        else askReference();
        break;
      case kScanH:
      case kScanF1:
        showHelp(kGeneralHelp);
        break;
      case kScanC:
        combinedSearch();
        break;
      case kScanB:
        bookmarkMenu();
        break;
      case kScanN:
        if (currentWord != nullptr) nextWordHit();
        else messageBox("No word is selected");
        break;
      case kScanM:
        display.modeMenu();
        break;
      default:
        break;
    }
  }
}

// The built-in editor and the notes database are not part of the program
// yet: their keys do nothing until they are.
void Shell::runEditor() {}
void Shell::dataMenu() {}

}  // namespace tolvar
