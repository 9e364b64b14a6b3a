// Dialog windows with click zones, the zone list, the wait for a key or a
// click, the installer's key source, message box and text prompt.
#include "installer/install_dialogs.h"

#include "ui/display.h"
#include "ui/screen.h"

namespace tolvar::installer {

namespace {

constexpr int kBoxTop = 10;
constexpr int kBoxHeight = 3;
constexpr std::uint8_t kMessageColour = 7;
constexpr std::uint8_t kPromptColour = 6;
// The message box is this much wider than its text, and the prompt this
// much wider than its caption and field.
constexpr int kMessageExtraWidth = 18;
constexpr int kPromptExtraWidth = 4;
constexpr char kPressAnyKey[] = " : Press any key";
constexpr char kOverflowMessage[] = "List Overflow - Items Lost";
constexpr std::uint8_t kFieldStart = 0x10;
constexpr std::uint8_t kFieldEnd = 0x11;
constexpr std::uint8_t kEnterCharacter = 13;
constexpr std::uint8_t kFirstPrintable = 0x20;
constexpr std::uint8_t kDeleteCharacter = 0x7F;

std::uint32_t& groupCounter() {
  static std::uint32_t next = 1;
  return next;
}

}  // namespace

// --- The zone list ----------------------------------------------------------

void ClickZoneList::insert(const ClickZone& zone) {
  if (zones_.size() == room_) {
    if (room_ > kOverflowRoom) {
      // The newest are kept. The list is cut before the message is shown:
      // the message box registers zones of its own.
      zones_.erase(zones_.begin(), zones_.end() - static_cast<std::ptrdiff_t>(kKeptAfterOverflow));
      messageBox(kOverflowMessage);
    } else {
      room_ = room_ == 0 ? kFirstRoom : room_ * 2;
      zones_.reserve(room_);
    }
  }
  zones_.push_back(zone);
}

void ClickZoneList::removeGroup(std::uint32_t group) {
  std::erase_if(zones_, [group](const ClickZone& zone) { return zone.group == group; });
}

Key ClickZoneList::keyAt(int row, int column) const {
  for (auto zone = zones_.rbegin(); zone != zones_.rend(); ++zone) {
    if (column >= zone->left && column <= zone->right && row >= zone->top && row <= zone->bottom) {
      return zone->key;
    }
  }
  return 0;
}

void ClickZoneList::clear() {
  zones_.clear();
  zones_.shrink_to_fit();
  room_ = 0;
}

ClickZoneList& clickZones() {
  static ClickZoneList list;
  return list;
}

// --- Dialog windows ---------------------------------------------------------

DialogWindow::DialogWindow(std::uint8_t colour, Rect outer, WindowOptions options)
    : TextWindow(colour, outer,
                 WindowOptions{.framed = options.framed, .show = false, .shadow = options.shadow}),
      group_(groupCounter()++) {
  // Shown here rather than by TextWindow, whose constructor would paint it
  // as a plain window.
  if (options.show) (void)showWindow();
}

DialogWindow::~DialogWindow() { hideWindow(); }

void DialogWindow::paintWindow() {
  TextWindow::paintWindow();
  ClickZoneList& zones = clickZones();
  zones.removeGroup(group_);
  if (zoneFlags_ & kZoneCloseBox) {
    const int row = top_ - 1;
    const int column = left_ - 1;
    putCell(row, column, makeCell(kCloseBoxCharacter, attribute_));
    zones.insert(ClickZone{column, row, column, row, group_, closeBoxKey_});
  }
  if (zoneFlags_ & kZoneTextArea) {
    zones.insert(ClickZone{left_, top_, left_ + width_ - 1, top_ + height_ - 1, group_, textAreaKey_});
  }
  setWindowCursor(0, 0);
}

void DialogWindow::hideWindow() {
  TextWindow::hideWindow();
  clickZones().removeGroup(group_);
}

void DialogWindow::setTextAreaKey(Key key) {
  textAreaKey_ = key;
  zoneFlags_ |= kZoneTextArea;
}

void DialogWindow::setCloseBoxKey(Key key) {
  closeBoxKey_ = key;
  zoneFlags_ |= kZoneCloseBox;
}

// --- Input ------------------------------------------------------------------

Key waitForInput() {
  for (;;) {
    if (mousePresent()) {
      MouseClick click;
      while (readMouseClick(click)) {
        if (click.button == MouseButton::middle) continue;
        if (Key key = clickZones().keyAt(click.row, click.column)) return key;
      }
    }
    if (peekKey() != 0) return getKey();
    waitForKeyOrClick();
  }
}

Key KeySource::readKey() {
  if (!queue_.empty()) {
    const Key key = queue_.front();
    queue_.pop_front();
    return key;
  }
  return waitForInput();
}

Key KeySource::keyWaiting() { return queue_.empty() ? peekKey() : queue_.front(); }

KeySource& globalKeySource() {
  static KeySource keys;
  return keys;
}

// --- Message box and text prompt --------------------------------------------

void messageBox(std::string_view text) {
  const int width = static_cast<int>(text.size()) + kMessageExtraWidth;
  DialogWindow box(kMessageColour, Rect{kBoxTop, (kScreenColumns - 1 - width) / 2, width, kBoxHeight},
                   {.framed = true, .shadow = true});
  box.setTextAreaKey(kKeyEnter);
  box.setCloseBoxKey(kKeyEsc);
  (void)box.showWindow();  // a box that cannot be shown still waits for its key
  pushCursor(true);
  std::string line(text);
  line += kPressAnyKey;
  box.writeString(line);
  (void)waitForInput();
  popCursor();
}

bool textPrompt(KeySource& keys, std::string_view caption, int fieldLength, std::string& text) {
  const int captionLength = static_cast<int>(caption.size());
  const int width = fieldLength + captionLength + kPromptExtraWidth;
  const int column = (kScreenColumns + 1 - (fieldLength + captionLength + kPromptExtraWidth + 1)) / 2;
  DialogWindow box(kPromptColour, Rect{kBoxTop, column, width, kBoxHeight}, {.framed = true, .shadow = true});
  box.setCloseBoxKey(kKeyEsc);
  (void)box.showWindow();  // without a picture the prompt still takes its keys
  const std::size_t longest = fieldLength > 1 ? static_cast<std::size_t>(fieldLength - 1) : 0;
  if (text.size() > longest) text.resize(longest);
  // The field: the text from fieldStart, its end mark in the last column.
  const int fieldStart = captionLength + 2;
  box.writeString(caption);
  box.writeChar(' ');
  box.writeChar(kFieldStart);
  auto drawField = [&] {
    std::string shown = text;
    shown.resize(longest, ' ');
    box.setWindowCursor(0, fieldStart);
    box.writeCells(shown.data(), static_cast<int>(shown.size()));
    box.setWindowCursor(0, fieldStart + static_cast<int>(longest));
    box.writeChar(kFieldEnd);
    box.setWindowCursor(0, fieldStart + static_cast<int>(text.size()));
  };
  pushCursor(false);
  drawField();
  bool accepted = false;
  for (;;) {
    const Key key = keys.readKey();
    if (charCode(key) == kEnterCharacter) {
      accepted = true;
      break;
    }
    if (scanCode(key) == kScanEsc) break;
    if (scanCode(key) == kScanBackspace) {
      if (!text.empty()) text.pop_back();
    } else {
      // A character code 0 (function and cursor keys) or a control code
      // would put a terminator or a control character into the name.
      const std::uint8_t character = charCode(key);
      if (character >= kFirstPrintable && character != kDeleteCharacter && text.size() < longest) {
        text.push_back(static_cast<char>(character));
      }
    }
    drawField();
  }
  popCursor();
  return accepted;
}

void resetInstallerDialogs() {
  clickZones().clear();
  groupCounter() = 1;
}

}  // namespace tolvar::installer
