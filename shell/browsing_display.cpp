// The browsing display: display modes, word list, context line, Mode menu
// and browsing keys.
#include "shell/browsing_display.h"

#include <algorithm>

#include "shell/shell.h"
#include "ui/palette.h"
#include "ui/status_line.h"

namespace tolvar {

namespace {

// Windows drawn on demand: created, drawn into, destroyed without having
// been shown, so what they drew stays on the screen.
constexpr int kHeaderTop = 1, kHeaderLeft = 0, kHeaderWidth = 22, kHeaderHeight = 2;
constexpr int kListTop = 3, kListLeft = 0, kListWidth = 22, kListHeight = 20;
constexpr int kBookmarkTop = 1, kLineLeft = 25, kBookmarkWidth = 30;
constexpr int kContextTop = 2, kContextWidth = 54;
// The lower window of the Data display.
constexpr int kLowerTop = 13, kLowerLeft = 0, kLowerWidth = 80, kLowerHeight = 10;
// A word of at most this many characters gets the frequency in 5 columns.
constexpr std::size_t kShortWord = 14;
constexpr int kFrequencyColumns = 5;

constexpr char kModeMenuLine[] = "Word Text Browse Data";

// Scan codes of the browsing keys.
constexpr std::uint8_t kScanHome = scanCode(kKeyHome), kScanUp = scanCode(kKeyUp),
                       kScanPgUp = scanCode(kKeyPgUp), kScanLeft = scanCode(kKeyLeft),
                       kScanRight = scanCode(kKeyRight), kScanEnd = scanCode(kKeyEnd),
                       kScanDown = scanCode(kKeyDown), kScanPgDn = scanCode(kKeyPgDn);

}  // namespace

std::string wordListLine(std::string_view text, unsigned frequency) {
  std::string number = std::to_string(frequency);
  std::string line;
  if (text.size() <= kShortWord) {
    line.assign(text);
    line.resize(kShortWord, ' ');
    line.append(number.size() < kFrequencyColumns ? kFrequencyColumns - number.size() : 0, ' ');
    line += number;
  } else {
    std::size_t room = kWordLineLength > number.size() ? kWordLineLength - number.size() : 0;
    if (text.size() > room) {
      line.assign(text.substr(0, room > 0 ? room - 1 : 0));
      line += '+';
    } else {
      line.assign(text);
      line.resize(room, ' ');
    }
    line += number;
  }
  return line;
}

BrowsingDisplay::BrowsingDisplay(Shell& shell)
    : shell_(shell),
      verseWindow_(kColourVerse,
                   Rect{kVerseWindowTop, kVerseWindowNarrowLeft, kVerseWindowNarrowWidth, kVerseWindowHeight},
                   {.framed = true, .show = true}),
      screenChannel_(verseWindow_) {}

BrowsingDisplay::~BrowsingDisplay() {
  // The lower window is newer than the verse window: it goes first.
  lowerWindow_.reset();
}

void BrowsingDisplay::placeVerseWindow(Rect outer) {
  verseWindow_.hideWindow();
  verseWindow_.moveWindow(outer, Framing::keep);
  // Without memory the verse is written over the screen unsaved; browsing goes on.
  (void)verseWindow_.showWindow();
  showCurrentVerse();
}

void BrowsingDisplay::showCurrentVerse() { settle(shell_.currentVerse, shell_.text(), this); }

void BrowsingDisplay::setDisplayMode(DisplayMode mode) {
  if (!lowerWindow_)
    lowerWindow_ = std::make_unique<TextWindow>(kColourBackground,
                                                Rect{kLowerTop, kLowerLeft, kLowerWidth, kLowerHeight},
                                                WindowOptions{.framed = true});
  TextEditor* noteEditor = shell_.noteEditor();
  // Leaving Data takes the note off the screen; entering it again draws it afresh.
  if (mode != DisplayMode::data && mode_ == DisplayMode::data && noteEditor != nullptr)
    noteEditor->closeWindow();
  // Data needs an open note: without one it gives Browse.
  const DisplayMode newMode =
      (mode == DisplayMode::data && noteEditor == nullptr) ? DisplayMode::browse : mode;
  switch (newMode) {
    case DisplayMode::browse:
      if (lowerWindow_->isShown()) lowerWindow_->hideWindow();
      if (mode_ != DisplayMode::browse)
        placeVerseWindow(Rect{kVerseWindowTop, 0, kScreenColumns, kVerseWindowHeight});
      break;
    case DisplayMode::data:
      if (mode_ != DisplayMode::data) {
        placeVerseWindow(Rect{kVerseWindowTop, 0, kScreenColumns, kVerseWindowDataHeight});
        // Without memory the note is drawn over the screen unsaved.
        if (!lowerWindow_->isShown()) (void)lowerWindow_->showWindow();
      }
      // The note editor draws itself at the lower window's place.
      noteEditor->run(EditorMode::display);
      break;
    case DisplayMode::word:
    case DisplayMode::text:
      if (lowerWindow_->isShown()) lowerWindow_->hideWindow();
      if (!isWordDisplay())
        placeVerseWindow(
            Rect{kVerseWindowTop, kVerseWindowNarrowLeft, kVerseWindowNarrowWidth, kVerseWindowHeight});
      putColouredChar(kMarkerRow, kMarkerColumn, kColourBackground, newMode == DisplayMode::word ? '<' : '>');
      break;
    default:
      // Other values leave the windows alone.
      break;
  }
  const bool wasWordDisplay = isWordDisplay();
  mode_ = newMode;
  if (wasWordDisplay != isWordDisplay()) showWordList(true);
  showContextLine();
}

void BrowsingDisplay::showWordList(bool force) {
  WordTable& words = shell_.words();
  WordRecord* current = shell_.currentWord;
  TextWindow header(kColourVerse, Rect{kHeaderTop, kHeaderLeft, kHeaderWidth, kHeaderHeight});
  if (current == nullptr || words.count() == 0) {
    // Nothing loaded: only the header can be cleared.
    header.paintWindow();
    return;
  }
  const std::int64_t index = words.indexOf(current);
  WordRecord* first = words.clampRecord(index - kWordListReach);
  WordRecord* last = words.clampRecord(index + kWordListReach);
  const std::int64_t firstIndex = words.indexOf(first);
  const std::int64_t lastIndex = words.indexOf(last);
  if (firstIndex != index - kWordListReach || lastIndex != index + kWordListReach) force = true;

  if (isWordDisplay()) {
    TextWindow list(kColourVerse, Rect{kListTop, kListLeft, kListWidth, kListHeight}, {.framed = true});
    if (force) {
      list.paintWindow();
      header.paintWindow();
    }
    list.setWindowCursor(0, 0);
    for (std::int64_t i = firstIndex; i <= lastIndex; ++i) {
      WordRecord* record = words.recordAt(static_cast<std::uint32_t>(i));
      if (record == current) list.setColour(kColourCurrentWord);
      std::string line = wordListLine(record->view(), record->frequency);
      // The line and its terminating zero, which shows as a blank.
      list.writeCells(line.c_str(), kWordLineLength + 1);
      if (record == current) list.setColour(kColourVerse);
      list.moveWindowCursor(1, 0);
    }
  } else {
    header.paintWindow();
    header.writeString("Current word");
    header.setWindowCursor(1, 0);
    // Cut to the header's width, so a long word cannot run into the context line.
    header.writeString(current->view().substr(0, kHeaderWidth));
  }
}

void BrowsingDisplay::showContextLine() {
  TextWindow bookmarkLine(kColourBackground, Rect{kBookmarkTop, kLineLeft, kBookmarkWidth, 1});
  TextWindow contextLine(kColourBackground, Rect{kContextTop, kLineLeft, kContextWidth, 1});
  bookmarkLine.paintWindow();
  bookmarkLine.writeString("Bookmark:");
  bookmarkLine.writeString(formatReference(shell_.bookmark, ReferenceForm::full));
  contextLine.paintWindow();
  contextLine.writeString("Context:");
  contextLine.writeString(formatReference(shell_.frontMark, ReferenceForm::full));
  contextLine.writeString(" - ");
  contextLine.writeString(formatReference(shell_.backMark, ReferenceForm::full));
}

void BrowsingDisplay::modeMenu() {
  const StatusScope status(kModeMenuLine);
  switch (scanCode(shell_.mainKeys.nextKey())) {
    case scanCodeOf('w'):
      setDisplayMode(DisplayMode::word);
      break;
    case scanCodeOf('t'):
      setDisplayMode(DisplayMode::text);
      break;
    case scanCodeOf('b'):
      setDisplayMode(DisplayMode::browse);
      break;
    case scanCodeOf('d'):
      setDisplayMode(DisplayMode::data);
      break;
    default:
      break;
  }
}

void BrowsingDisplay::moveCurrentWord(std::int64_t by) {
  if (shell_.currentWord == nullptr) return;
  shell_.currentWord = shell_.words().moveRecord(shell_.currentWord, by);
  showWordList(false);
}

bool BrowsingDisplay::isBrowseKey(std::uint8_t scan) {
  switch (scan) {
    case kScanEnter:
    case kScanHome:
    case kScanEnd:
    case kScanPgUp:
    case kScanPgDn:
    case kScanUp:
    case kScanDown:
    case kScanLeft:
    case kScanRight:
      return true;
    default:
      return false;
  }
}

bool BrowsingDisplay::browseKey(std::uint8_t scan) {
  const bool word = mode_ == DisplayMode::word;
  ScriptureText& text = shell_.text();
  VerseRef& verse = shell_.currentVerse;
  switch (scan) {
    case kScanEnter:
      showCurrentVerse();
      return true;
    case kScanHome:
      step(verse, StepKind::previousBook, text, this);
      return true;
    case kScanEnd:
      step(verse, StepKind::nextBook, text, this);
      return true;
    case kScanPgUp:
      if (word)
        moveCurrentWord(-kWordPage);
      else
        step(verse, StepKind::previousChapter, text, this);
      return true;
    case kScanPgDn:
      if (word)
        moveCurrentWord(kWordPage);
      else
        step(verse, StepKind::nextChapter, text, this);
      return true;
    case kScanUp:
      if (word)
        moveCurrentWord(-1);
      else
        step(verse, StepKind::previousVerse, text, this);
      return true;
    case kScanDown:
      if (word)
        moveCurrentWord(1);
      else
        step(verse, StepKind::nextVerse, text, this);
      return true;
    case kScanLeft:
      if (word || mode_ == DisplayMode::text) setDisplayMode(DisplayMode::word);
      return true;
    case kScanRight:
      if (word || mode_ == DisplayMode::text) setDisplayMode(DisplayMode::text);
      return true;
    default:
      return false;
  }
}

// The screen's channel never fails a write, and a verse that cannot be read
// shows nothing: there is no run here for a failure to stop.
void BrowsingDisplay::present(const VerseRef& ref) { (void)shell_.writeVerse(ref, screenChannel_); }

void BrowsingDisplay::clearVerseWindow() { verseWindow_.paintWindow(); }

void BrowsingDisplay::pushStatus(std::string_view text) { tolvar::pushStatus(text); }

void BrowsingDisplay::popStatus() { tolvar::popStatus(); }

}  // namespace tolvar
