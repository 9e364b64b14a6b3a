// The Bookmark menu: the front and back marks that bound every search, and
// the bookmark to jump back to or exchange with the current verse.
#include "shell/shell.h"
#include "ui/dialogs.h"
#include "ui/status_line.h"

namespace tolvar {

namespace {

constexpr char kBookmarkMenuLine[] = "Front Back Set Jump Exchange Reset Help";
constexpr char kBookmarkHelp[] = "Bookmarks";

}  // namespace

void Shell::bookmarkMenu() {
  const StatusScope status(kBookmarkMenuLine);
  switch (scanCode(mainKeys.nextKey())) {
    case scanCodeOf('f'):
      frontMark = currentVerse;
      lists.rangeChanged = true;
      break;
    case scanCodeOf('b'):
      backMark = currentVerse;
      lists.rangeChanged = true;
      break;
    case scanCodeOf('s'):
      bookmark = currentVerse;
      break;
    case scanCodeOf('j'):
      currentVerse = bookmark;
      settle(currentVerse, text(), &display);
      break;
    case scanCodeOf('e'):
      std::swap(currentVerse, bookmark);
      settle(currentVerse, text(), &display);
      break;
    case scanCodeOf('r'):
      frontMark = firstVerse;
      backMark = lastVerse;
      lists.rangeChanged = true;
      break;
    case scanCodeOf('h'):
    case kScanF1:
      showHelp(kBookmarkHelp);
      break;
    default:
      break;
  }
  display.showContextLine();
}

}  // namespace tolvar
