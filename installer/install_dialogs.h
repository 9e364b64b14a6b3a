// The installer's own dialogs on the text-mode toolkit: dialog windows whose
// text area and close box can be clicked, the list of click zones those
// clicks are looked up in, the wait for a key or a click, the key source the
// installer reads from, and its message box and text prompt.
//
// A click comes from the terminal's mouse reporting as a screen row and
// column. It counts only inside a registered zone, and the zone's key is
// what the wait returns, so a click is handled exactly as the key it stands
// for: a click inside a message box is Enter, on a window's close box
// (the top-left corner of its frame) Esc. Without a mouse everything works
// by keyboard alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "ui/keys.h"
#include "ui/text_window.h"

namespace tolvar::installer {

// Zone flags of a dialog window.
constexpr std::uint8_t kZoneScrollArrows = 0x01;  // never set by the installer
constexpr std::uint8_t kZoneCloseBox = 0x02;      // the close box is a zone
constexpr std::uint8_t kZoneTextArea = 0x04;      // the whole text area is a zone

// The close box: character 127 at the frame's top-left corner.
constexpr std::uint8_t kCloseBoxCharacter = 0x7F;

// A rectangle of screen cells (inclusive) that gives `key` when clicked.
struct ClickZone {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  std::uint32_t group = 0;  // the dialog window that registered it
  Key key = 0;
};

// The zones registered now, newest first. The room grows as an array of
// references does: 8 entries at the first insertion, doubled whenever full.
// When the room is already above kOverflowRoom and full, "List Overflow -
// Items Lost" is shown and only the kKeptAfterOverflow newest zones remain.
class ClickZoneList {
 public:
  static constexpr std::size_t kFirstRoom = 8;
  static constexpr std::size_t kOverflowRoom = 8000;
  static constexpr std::size_t kKeptAfterOverflow = 7900;

  // Puts the zone in front of all others.
  void insert(const ClickZone& zone);
  // Removes every zone of the group.
  void removeGroup(std::uint32_t group);
  // The key of the first zone, newest first, that holds the cell; 0 for none.
  Key keyAt(int row, int column) const;
  // Zones held, and the room for them.
  std::size_t count() const { return zones_.size(); }
  std::size_t room() const { return room_; }
  // The zone at `index`, 0 being the newest.
  const ClickZone& at(std::size_t index) const { return zones_[zones_.size() - 1 - index]; }
  // Forgets every zone and the room (tests).
  void clear();

 private:
  // Newest last, so that inserting in front costs nothing.
  std::vector<ClickZone> zones_;
  std::size_t room_ = 0;
};

// The installer's one list of zones.
ClickZoneList& clickZones();

// A framed window whose text area and close box can be clicked. Painting it
// registers its zones (after removing any it had) and hiding it removes
// them, so only what is on the screen can be clicked.
class DialogWindow : public TextWindow {
 public:
  // As TextWindow; with options.show the window is shown once it is a
  // dialog window, so its first paint registers its zones.
  DialogWindow(std::uint8_t colour, Rect outer, WindowOptions options = {});
  ~DialogWindow() override;

  // Plain painting, then the zones, then the window cursor to (0, 0).
  void paintWindow() override;
  // Plain hiding, then the zones go.
  void hideWindow() override;

  // The key a click on the text area gives; sets kZoneTextArea. Takes
  // effect at the next paint.
  void setTextAreaKey(Key key);
  // The key a click on the close box gives; sets kZoneCloseBox. Takes
  // effect at the next paint.
  void setCloseBoxKey(Key key);

 private:
  std::uint32_t group_;
  std::uint8_t zoneFlags_ = 0;
  Key textAreaKey_ = 0;
  Key closeBoxKey_ = 0;
};

// Waits for a click in a zone or a key and returns the zone's key or the
// key. Clicks outside every zone, and clicks of the middle button, are
// dropped; clicks are looked for only when the display has a mouse. Once
// termination is requested the answer is Esc, as from the keyboard.
Key waitForInput();

// Where the installer reads keys: keys put into its queue come first (in
// the order put), then waitForInput. Nothing in the installer queues keys;
// tests do.
class KeySource : public tolvar::KeySource {
 public:
  // Takes the first queued key, or waits for input.
  Key readKey();
  // Appends a key to the queue.
  void queueKey(Key key) { queue_.push_back(key); }

  Key nextKey() override { return readKey(); }
  Key keyWaiting() override;

 private:
  std::deque<Key> queue_;
};

// The key source of the disk prompts.
KeySource& globalKeySource();

// Shows the text followed by " : Press any key" in a dialog window on row
// 10 (3 rows, width text length + 18, column (79 - width) / 2, framed, with
// a shadow, colour 7) with the cursor hidden, waits for any key or a click
// in a zone (inside the box is Enter, its close box Esc, both end it) and
// removes the box.
void messageBox(std::string_view text);

// Asks for a text in a dialog window on row 10 (3 rows, width fieldLength +
// caption length + 4, column (81 - (fieldLength + caption length + 5)) / 2,
// framed, with a shadow, colour 6): the caption, a space, character 16, the
// text and character 17 in the field's last column, the cursor after the
// text. Keys come from `keys`: Enter ends with true, any key with the Esc
// scan code (a click on the close box among them) with false; Backspace
// removes the last character; a key with a printable character appends it
// while the text is shorter than fieldLength - 1. Other keys (function and
// cursor keys, control characters) are ignored. `text` holds the initial
// text (cut to fieldLength - 1 characters) and receives the result.
bool textPrompt(KeySource& keys, std::string_view caption, int fieldLength, std::string& text);

// Tests only: forgets the zones and starts the dialog groups from 1 again.
void resetInstallerDialogs();

}  // namespace tolvar::installer
