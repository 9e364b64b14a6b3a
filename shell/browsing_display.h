// The browsing display: how the screen below the title line is arranged in
// the four display modes (Word, Text, Browse, Data), the verse window with
// its screen channel, the word header and the word list around the current
// word, the bookmark and context lines, the Mode menu and the browsing keys
// that every menu offers its keys to first.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/navigation.h"
#include "core/verse_ref.h"
#include "core/word_table.h"
#include "search/history.h"
#include "shell/window_channel.h"
#include "ui/text_window.h"

namespace tolvar {

class Shell;

// Display modes; none before the first selection.
enum class DisplayMode {
  none = 0,
  word = 1,
  text = 2,
  browse = 3,
  data = 4,
};

// The verse window's places: beside the word list and across the screen.
constexpr int kVerseWindowTop = 3;
constexpr int kVerseWindowNarrowLeft = 23;
constexpr int kVerseWindowNarrowWidth = 57;
constexpr int kVerseWindowHeight = 20;
constexpr int kVerseWindowDataHeight = 10;
// The marker between word list and verse window.
constexpr int kMarkerRow = 7;
constexpr int kMarkerColumn = 22;
// Words shown before and after the current word in the list.
constexpr int kWordListReach = 8;
// Records that PgUp and PgDn move the current word.
constexpr int kWordPage = 7;
// Characters of one word-list line (the text area holds one more cell).
constexpr int kWordLineLength = 19;
// Colour code of the current word's line: the verse colour reversed.
constexpr std::uint8_t kColourCurrentWord = 136;

// One line of the word list for a word and its frequency, always
// kWordLineLength characters: a word of at most 14 characters padded to 14
// and the frequency right-justified in 5; a longer word padded (or cut to
// leave room, with "+" as its last character) so that the frequency fills
// the line's end.
std::string wordListLine(std::string_view text, unsigned frequency);

class BrowsingDisplay : public HitDisplay {
 public:
  // Creates the verse window (framed, colour 8, row 3, column 23, 57 by 20)
  // and opens it, and the screen channel on it; display mode none. The shell is
  // only remembered here: it is still being built.
  explicit BrowsingDisplay(Shell& shell);
  // Closes the lower window (when it was created), then the verse window.
  ~BrowsingDisplay() override;
  BrowsingDisplay(const BrowsingDisplay&) = delete;
  BrowsingDisplay& operator=(const BrowsingDisplay&) = delete;

  DisplayMode mode() const { return mode_; }
  // True in the Word and Text displays.
  bool isWordDisplay() const { return mode_ == DisplayMode::word || mode_ == DisplayMode::text; }

  // Hides the verse window, moves it (frame unchanged), opens it again
  // (empty) and settles the current verse with show set.
  void placeVerseWindow(Rect outer);
  // Switches the display: windows, marker, word list and context line.
  // Data mode gives Browse while there is no note editor.
  void setDisplayMode(DisplayMode mode);
  // Draws the word list around the current word (Word and Text) or the word
  // header with "Current word" (Browse and Data). force clears first; a list
  // cut short by either end of the vocabulary is always drawn in full.
  void showWordList(bool force);
  // Draws "Bookmark:" with the bookmark and "Context:" with the front and
  // back marks on rows 1 and 2 from column 25.
  void showContextLine();
  // The Mode menu "Word Text Browse Data": one key.
  void modeMenu();
  // True for the browsing keys (by scan code): Enter, Home, End, PgUp, PgDn
  // and the four arrows.
  static bool isBrowseKey(std::uint8_t scan);
  // Performs a browsing key (by scan code) and returns true, or returns false
  // for every other key. Left and Right are consumed in every mode.
  bool browseKey(std::uint8_t scan);

  // Writes the verse to the verse window through the screen channel, in the
  // current output format (what settle's show means).
  void present(const VerseRef& ref) override;
  // Hit navigation's hooks: a fresh verse window, and a status-line note.
  void clearVerseWindow() override;
  void pushStatus(std::string_view text) override;
  void popStatus() override;

  TextWindow& verseWindow() { return verseWindow_; }
  WindowChannel& screenChannel() { return screenChannel_; }
  bool lowerWindowExists() const { return lowerWindow_ != nullptr; }
  bool lowerWindowShown() const { return lowerWindow_ && lowerWindow_->isShown(); }

 private:
  // Moves the current word by a number of records and redraws the list.
  void moveCurrentWord(std::int64_t by);
  // Settles the current verse with show set.
  void showCurrentVerse();

  Shell& shell_;
  TextWindow verseWindow_;
  WindowChannel screenChannel_;
  DisplayMode mode_ = DisplayMode::none;
  std::unique_ptr<TextWindow> lowerWindow_;
};

}  // namespace tolvar
