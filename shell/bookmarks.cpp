// The Bookmark menu: the front and back marks that bound every search, and
// the bookmark to jump back to or exchange with the current verse.
#include "shell/shell.h"
#include "ui/dialogs.h"
#include "ui/status_line.h"

namespace tolvar {

namespace {

constexpr char kBookmarkMenuLine[] = "Front Back Set Jump Exchange Reset Help";
constexpr char kBookmarkHelp[] = "Bookmarks";

constexpr std::uint8_t kScanF = 33, kScanB = 48, kScanS = 31, kScanJ = 36, kScanE = 18,
                       kScanR = 19, kScanH = 35;

}  // namespace

void Shell::bookmarkMenu() {
  setStatus(kBookmarkMenuLine);
  switch (scanCode(mainKeys.nextKey())) {
    case kScanF:
      frontMark = currentVerse;
      lists.rangeChanged = true;
      break;
    case kScanB:
      backMark = currentVerse;
      lists.rangeChanged = true;
      break;
    case kScanS:
      bookmark = currentVerse;
      break;
    case kScanJ:
      currentVerse = bookmark;
      settle(currentVerse, text(), &display);
      break;
    case kScanE:
      std::swap(currentVerse, bookmark);
      settle(currentVerse, text(), &display);
      break;
    case kScanR:
      frontMark = firstVerse;
      backMark = lastVerse;
      lists.rangeChanged = true;
      break;
    case kScanH:
    case kScanF1:
      showHelp(kBookmarkHelp);
      break;
    default:
      break;
  }
  display.showContextLine();
  setStatus(nullptr);
}

}  // namespace tolvar
