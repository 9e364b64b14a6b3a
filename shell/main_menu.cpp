// The main menu: the command loop that reads one key at a time, offers it to
// the browsing keys and dispatches the rest by scan code.
#include "shell/shell.h"
#include "ui/dialogs.h"
#include "ui/status_line.h"

namespace tolvar {

namespace {

constexpr char kMainMenuLine[] = "Find Search Next Previous Combined Mode Help Bookmark Output Editor Data";
constexpr char kGeneralHelp[] = "General";

}  // namespace

void Shell::mainMenu() {
  // The main menu's line stays at the bottom of the stack for good.
  pushStatus(kMainMenuLine);
  display.showContextLine();
  for (;;) {
    // A hang-up or a termination signal: the program ends through its tear-down.
    if (terminationRequested()) return;
    const Key key = mainKeys.nextKey();
    if (key == kKeyAltQ) return;
    words().endCommand();
    const std::uint8_t scan = scanCode(key);
    if (display.browseKey(scan)) continue;
    switch (scan) {
      case kScanEsc:
        if (askYesNo("Quit")) return;
        break;
      case scanCodeOf('e'):
        runEditor();
        break;
      case scanCodeOf('o'):
        outputMenu();
        break;
      case scanCodeOf('p'):
        previousWordHit();
        break;
      case scanCodeOf('s'):
        if (charCode(key) == 0)
          reportMemory();
        else if (currentWord != nullptr)
          firstOccurrence();
        break;
      case scanCodeOf('d'):
        dataMenu();
        break;
      case scanCodeOf('f'):
        if (display.mode() == DisplayMode::word)
          findWord();
        else
          askReference();
        break;
      case scanCodeOf('h'):
      case kScanF1:
        showHelp(kGeneralHelp);
        break;
      case scanCodeOf('c'):
        combinedSearch();
        break;
      case scanCodeOf('b'):
        bookmarkMenu();
        break;
      case scanCodeOf('n'):
        if (currentWord != nullptr)
          nextWordHit();
        else
          messageBox("No word is selected");
        break;
      case scanCodeOf('m'):
        display.modeMenu();
        break;
      default:
        break;
    }
  }
}

void Shell::runEditor() {
  if (fileEditor) fileEditor->run(EditorMode::edit);
}

void Shell::dataMenu() {
  if (!userDatabase) {
    const StatusScope wait("Please Wait ...");
    auto opened = std::make_unique<UserDatabase>(notesHost);
    // The store has shown why it is not available; nothing is kept, so the
    // next D tries again (the program that held the notes may have ended
    // meanwhile).
    if (!opened->available()) return;
    userDatabase = std::move(opened);
  }
  userDatabase->notesMenu();
}

}  // namespace tolvar
