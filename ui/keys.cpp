// Key codes of typed characters, the key queue, getKey/peekKey and the plain
// keyboard key source.
#include "ui/keys.h"

#include <deque>

#include "ui/display.h"
#include "ui/screen.h"

namespace tolvar {

namespace {

std::deque<Key>& queue() {
  static std::deque<Key> q;
  return q;
}

// Scan codes of the printable ASCII characters 0x20..0x7E on the US layout.
constexpr std::uint8_t kPrintableScan[95] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28,  //  !"#$%&'
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // ()*+,-./
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // 01234567
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 89:;<=>?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // @ABCDEFG
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // HIJKLMNO
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // PQRSTUVW
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // XYZ[\]^_
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // `abcdefg
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // hijklmno
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // pqrstuvw
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // xyz{|}~
};

}  // namespace

std::uint8_t scanCodeOf(std::uint8_t character) {
  if (character < 0x20 || character > 0x7E) return 0;
  return kPrintableScan[character - 0x20];
}

Key keyFromCharacter(std::uint8_t character) {
  switch (character) {
    case 0x00: return 0x0300;
    case 0x08: return kKeyBackspace;
    case 0x09: return kKeyTab;
    case 0x0A: return kKeyCtrlEnter;
    case 0x0D: return kKeyEnter;
    case 0x1B: return kKeyEsc;
    case 0x1C: return 0x2B1C;
    case 0x1D: return 0x1B1D;
    case 0x1E: return 0x071E;
    case 0x1F: return 0x0C1F;
    case 0x7F: return 0x0E7F;
    default: break;
  }
  if (character < 0x20) return ctrlKey(static_cast<char>('a' + character - 1));
  if (character > 0x7F) return character;
  return makeKey(scanCodeOf(character), character);
}

Key ctrlKey(char letter) {
  char lower = (letter >= 'A' && letter <= 'Z') ? static_cast<char>(letter - 'A' + 'a') : letter;
  if (lower < 'a' || lower > 'z') return 0;
  return makeKey(scanCodeOf(static_cast<std::uint8_t>(lower)),
                 static_cast<std::uint8_t>(lower - 'a' + 1));
}

Key altKey(std::uint8_t character) {
  if (character == ' ') return kKeySpace;
  std::uint8_t scan = scanCodeOf(character);
  if (scan == 0) return 0;
  // The top row's digits, "-" and "=" have Alt codes of their own.
  if (scan >= 0x02 && scan <= 0x0D) return makeKey(static_cast<std::uint8_t>(0x78 + scan - 0x02), 0);
  return makeKey(scan, 0);
}

void pushKey(Key key) { queue().push_back(key); }
void clearKeys() { queue().clear(); }
int queuedKeyCount() { return static_cast<int>(queue().size()); }

Key getKey() {
  for (;;) {
    refreshScreen();
    if (!queue().empty()) {
      Key key = queue().front();
      queue().pop_front();
      return key;
    }
    currentDisplay().waitForInput(-1);
  }
}

Key peekKey() {
  refreshScreen();
  if (queue().empty()) currentDisplay().waitForInput(0);
  return queue().empty() ? 0 : queue().front();
}

Key KeyboardSource::nextKey() { return getKey(); }
Key KeyboardSource::keyWaiting() { return peekKey(); }

KeySource& keyboard() {
  static KeyboardSource source;
  return source;
}

}  // namespace tolvar
