// Terminal bytes to BIOS-style key codes and mouse clicks (see key_decoder.h).
#include "ui/key_decoder.h"

#include <vector>

#include "ui/cp437.h"

namespace tolvar {

namespace {

// The cursor-pad and function keys a sequence can name, before modifiers.
enum class Named {
  None,
  Up,
  Down,
  Left,
  Right,
  Home,
  End,
  PgUp,
  PgDn,
  Insert,
  Delete,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  ShiftTab,
};

struct Modifiers {
  bool shift = false;
  bool alt = false;
  bool ctrl = false;
};

// xterm's modifier parameter: 1 + (Shift 1 | Alt 2 | Ctrl 4 | Meta 8).
Modifiers modifiersOf(int parameter) {
  Modifiers m;
  if (parameter < 2) return m;
  int bits = parameter - 1;
  m.shift = (bits & 1) != 0;
  m.alt = (bits & 2) != 0 || (bits & 8) != 0;
  m.ctrl = (bits & 4) != 0;
  return m;
}

struct PadCodes {
  Named name;
  Key plain, ctrl, alt;
};

constexpr PadCodes kPad[] = {
    {Named::Up, kKeyUp, 0x8D00, 0x9800},         {Named::Down, kKeyDown, 0x9100, 0xA000},
    {Named::Left, kKeyLeft, 0x7300, 0x9B00},     {Named::Right, kKeyRight, 0x7400, 0x9D00},
    {Named::Home, kKeyHome, 0x7700, 0x9700},     {Named::End, kKeyEnd, 0x7500, 0x9F00},
    {Named::PgUp, kKeyPgUp, 0x8400, 0x9900},     {Named::PgDn, kKeyPgDn, 0x7600, 0xA100},
    {Named::Insert, kKeyInsert, 0x9200, 0xA200}, {Named::Delete, kKeyDelete, 0x9300, 0xA300},
};

Key keyOf(Named name, Modifiers m) {
  if (name == Named::ShiftTab) return kKeyShiftTab;
  for (const PadCodes& p : kPad) {
    if (p.name == name) return m.alt ? p.alt : m.ctrl ? p.ctrl : p.plain;
  }
  int f = static_cast<int>(name) - static_cast<int>(Named::F1);  // 0-based
  if (f >= 0 && f < 10) {
    std::uint8_t base = m.alt ? 0x68 : m.ctrl ? 0x5E : m.shift ? 0x54 : 0x3B;
    return makeKey(static_cast<std::uint8_t>(base + f), 0);
  }
  if (f == 10 || f == 11) {
    std::uint8_t base = m.alt ? 0x8B : m.ctrl ? 0x89 : m.shift ? 0x87 : 0x85;
    return makeKey(static_cast<std::uint8_t>(base + f - 10), 0);
  }
  return 0;
}

// The key of a control byte or printable ASCII byte typed without Esc.
Key plainByteKey(std::uint8_t b) {
  if (b == 0x7F || b == 0x08) return kKeyBackspace;
  return keyFromCharacter(b);
}

// The key of a byte typed after Esc (Alt held).
Key altByteKey(std::uint8_t b) {
  switch (b) {
    case 0x7F:
    case 0x08:
      return 0x0E00;  // Alt-Backspace
    case 0x0D:
      return 0x1C00;  // Alt-Enter
    case 0x09:
      return 0xA500;  // Alt-Tab
    default:
      break;
  }
  if (b >= 1 && b <= 26) return altKey(static_cast<std::uint8_t>('a' + b - 1));
  return altKey(b);
}

// Final byte of an SS3 or parameterless CSI sequence to a named key.
Named letterKey(char c) {
  switch (c) {
    case 'A':
      return Named::Up;
    case 'B':
      return Named::Down;
    case 'C':
      return Named::Right;
    case 'D':
      return Named::Left;
    case 'H':
      return Named::Home;
    case 'F':
      return Named::End;
    case 'P':
      return Named::F1;
    case 'Q':
      return Named::F2;
    case 'R':
      return Named::F3;
    case 'S':
      return Named::F4;
    case 'Z':
      return Named::ShiftTab;
    default:
      return Named::None;
  }
}

// The number of "ESC [ n ~" to a named key; Shift-F1..F10 for 23..34 come
// back through `shifted`.
Named tildeKey(int n, bool& shifted) {
  shifted = false;
  switch (n) {
    case 1:
    case 7:
      return Named::Home;
    case 2:
      return Named::Insert;
    case 3:
      return Named::Delete;
    case 4:
    case 8:
      return Named::End;
    case 5:
      return Named::PgUp;
    case 6:
      return Named::PgDn;
    case 11:
      return Named::F1;
    case 12:
      return Named::F2;
    case 13:
      return Named::F3;
    case 14:
      return Named::F4;
    case 15:
      return Named::F5;
    case 17:
      return Named::F6;
    case 18:
      return Named::F7;
    case 19:
      return Named::F8;
    case 20:
      return Named::F9;
    case 21:
      return Named::F10;
    default:
      break;
  }
  // The Linux console and rxvt send F11.. for Shift-F1..Shift-F10.
  static constexpr int kShifted[] = {23, 24, 25, 26, 28, 29, 31, 32, 33, 34};
  for (int i = 0; i < 10; ++i) {
    if (kShifted[i] == n) {
      shifted = true;
      return static_cast<Named>(static_cast<int>(Named::F1) + i);
    }
  }
  return Named::None;
}

// Keypad keys in application mode (ESC O p .. ESC O y and friends).
Key keypadKey(char c) {
  if (c >= 'p' && c <= 'y') return keyFromCharacter(static_cast<std::uint8_t>('0' + (c - 'p')));
  switch (c) {
    case 'M':
      return kKeyEnter;
    case 'j':
      return keyFromCharacter('*');
    case 'k':
      return keyFromCharacter('+');
    case 'l':
      return keyFromCharacter(',');
    case 'm':
      return keyFromCharacter('-');
    case 'n':
      return keyFromCharacter('.');
    case 'o':
      return keyFromCharacter('/');
    default:
      return 0;
  }
}

std::vector<int> parameters(const std::string& text) {
  std::vector<int> out;
  int value = -1;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      if (value < 0) value = 0;
      if (value < 100000) value = value * 10 + (c - '0');
    } else if (c == ';' || c == ':') {
      out.push_back(value);
      value = -1;
    }
  }
  out.push_back(value);
  return out;
}

int parameterAt(const std::vector<int>& p, std::size_t i, int fallback) {
  return i < p.size() && p[i] >= 0 ? p[i] : fallback;
}

}  // namespace

void KeyDecoder::emitKey(Key key) {
  if (key == 0) return;
  InputEvent e;
  e.kind = InputEvent::Kind::Key;
  e.key = key;
  events_.push_back(e);
}

void KeyDecoder::emitClick(const MouseClick& click) {
  InputEvent e;
  e.kind = InputEvent::Kind::Click;
  e.click = click;
  events_.push_back(e);
}

void KeyDecoder::feed(std::string_view bytes, std::int64_t nowMs) {
  tick(nowMs);
  if (bytes.empty()) return;
  std::size_t oldSize = pending_.size();
  pending_.append(bytes.data(), bytes.size());
  decode(false);
  // pendingSince_ is the arrival time of the first waiting byte: it stays when
  // that byte waited before, and is now when it came with these bytes.
  std::size_t consumed = oldSize + bytes.size() - pending_.size();
  if (!pending_.empty() && consumed >= oldSize) pendingSince_ = nowMs;
}

void KeyDecoder::tick(std::int64_t nowMs) {
  if (!pending_.empty() && nowMs - pendingSince_ >= kEscapeTimeoutMs) decode(true);
}

int KeyDecoder::timeoutMs(std::int64_t nowMs) const {
  if (pending_.empty()) return -1;
  std::int64_t left = pendingSince_ + kEscapeTimeoutMs - nowMs;
  return left < 0 ? 0 : static_cast<int>(left);
}

InputEvent KeyDecoder::takeEvent() {
  InputEvent e = events_.front();
  events_.pop_front();
  return e;
}

void KeyDecoder::reset() {
  pending_.clear();
  events_.clear();
}

void KeyDecoder::decode(bool timedOut) {
  while (!pending_.empty()) {
    auto b = static_cast<std::uint8_t>(pending_[0]);
    if (b == 0x1B) {
      if (!decodeEscape(timedOut)) return;
    } else if (b >= 0x80) {
      if (!decodeUtf8(timedOut)) return;
    } else {
      emitKey(plainByteKey(b));
      pending_.erase(0, 1);
    }
  }
}

bool KeyDecoder::decodeUtf8(bool timedOut) {
  auto lead = static_cast<std::uint8_t>(pending_[0]);
  std::size_t length = lead >= 0xF0 && lead < 0xF8 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (length == 0 || lead >= 0xF8) {
    pending_.erase(0, 1);  // not a lead byte
    return true;
  }
  std::size_t have = 1;
  while (have < length && have < pending_.size() &&
         (static_cast<std::uint8_t>(pending_[have]) & 0xC0) == 0x80) {
    ++have;
  }
  if (have < length) {
    if (have == pending_.size() && !timedOut) return false;  // the rest may follow
    pending_.erase(0, have);                                 // broken: drop it
    return true;
  }
  char32_t cp = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) cp = (cp << 6) | (pending_[i] & 0x3F);
  pending_.erase(0, length);
  int code = unicodeToCp437(cp);
  if (code >= 0x80) emitKey(static_cast<Key>(code));
  return true;
}

bool KeyDecoder::decodeEscape(bool timedOut) {
  if (pending_.size() == 1) {
    if (!timedOut) return false;
    emitKey(kKeyEsc);
    pending_.erase(0, 1);
    return true;
  }
  char next = pending_[1];
  if (next == '[' || next == 'O') {
    std::size_t used = 0;
    if (!decodeCsi(1, timedOut, used)) return false;
    pending_.erase(0, used);
    return true;
  }
  if (next == 0x1B) {
    // Esc Esc [ ... and Esc Esc O ...: a sequence with Alt held.
    if (pending_.size() == 2) {
      if (!timedOut) return false;
      emitKey(kKeyEsc);
      pending_.erase(0, 1);
      return true;
    }
    if (pending_[2] == '[' || pending_[2] == 'O') {
      std::size_t used = 0;
      std::size_t eventsBefore = events_.size();
      if (!decodeCsi(2, timedOut, used)) return false;
      // Re-issue the decoded key with Alt.
      if (events_.size() > eventsBefore && events_.back().kind == InputEvent::Kind::Key) {
        Key k = events_.back().key;
        for (const PadCodes& p : kPad) {
          if (p.plain == k) events_.back().key = p.alt;
        }
        std::uint8_t scan = scanCode(k);
        if (charCode(k) == 0 && scan >= 0x3B && scan <= 0x44) {
          events_.back().key = makeKey(static_cast<std::uint8_t>(scan - 0x3B + 0x68), 0);
        }
      }
      pending_.erase(0, used);
      return true;
    }
    emitKey(kKeyEsc);
    pending_.erase(0, 1);
    return true;
  }
  auto b = static_cast<std::uint8_t>(next);
  if (b >= 0x80) {
    pending_.erase(0, 1);  // Alt with a non-ASCII character: the character alone
    return true;
  }
  emitKey(altByteKey(b));
  pending_.erase(0, 2);
  return true;
}

// Decodes the sequence whose introducer ('[' or 'O') stands at `start`.
// Returns false when more bytes are needed; otherwise `used` is the number of
// bytes from the front of pending_ that it consumed.
bool KeyDecoder::decodeCsi(std::size_t start, bool timedOut, std::size_t& used) {
  const std::string& p = pending_;
  char introducer = p[start];
  std::size_t i = start + 1;
  if (i >= p.size()) {
    if (!timedOut) return false;
    // Esc [ or Esc O alone: Alt-[ or Alt-O.
    emitKey(altByteKey(static_cast<std::uint8_t>(introducer)));
    used = start + 1;
    return true;
  }
  if (introducer == 'O') {
    // SS3: an optional modifier digit, then the final byte.
    int modifier = 1;
    if (p[i] >= '0' && p[i] <= '9') {
      modifier = p[i] - '0';
      ++i;
      if (i >= p.size()) {
        if (!timedOut) return false;
        used = i;
        return true;
      }
    }
    char final = p[i];
    Named n = letterKey(final);
    if (final >= 'a' && final <= 'd') {
      // rxvt: Ctrl with an arrow.
      static constexpr Key kCtrlArrows[] = {kKeyCtrlUp, kKeyCtrlDown, kKeyCtrlRight, kKeyCtrlLeft};
      emitKey(kCtrlArrows[final - 'a']);
    } else if (n != Named::None) {
      emitKey(keyOf(n, modifiersOf(modifier)));
    } else {
      emitKey(keypadKey(final));
    }
    used = i + 1;
    return true;
  }
  // CSI.
  if (p[i] == '[') {
    // Linux console F1-F5: Esc [ [ A..E.
    if (i + 1 >= p.size()) {
      if (!timedOut) return false;
      used = i + 1;
      return true;
    }
    char c = p[i + 1];
    if (c >= 'A' && c <= 'E') emitKey(keyOf(static_cast<Named>(static_cast<int>(Named::F1) + (c - 'A')), {}));
    used = i + 2;
    return true;
  }
  if (p[i] == 'M') {
    // X10 mouse report: Esc [ M b x y, each byte offset by 32.
    if (p.size() < i + 4) {
      if (!timedOut) return false;
      used = p.size();
      return true;
    }
    int b = static_cast<std::uint8_t>(p[i + 1]) - 32;
    int x = static_cast<std::uint8_t>(p[i + 2]) - 33;
    int y = static_cast<std::uint8_t>(p[i + 3]) - 33;
    if ((b & 3) != 3 && (b & 0x60) == 0) emitClick(MouseClick{y, x, static_cast<MouseButton>(b & 3)});
    used = i + 4;
    return true;
  }
  // Parameter bytes 0x30-0x3F, intermediate bytes 0x20-0x2F, final byte 0x40-0x7E.
  std::size_t j = i;
  while (j < p.size() && static_cast<std::uint8_t>(p[j]) >= 0x20 && static_cast<std::uint8_t>(p[j]) <= 0x3F)
    ++j;
  if (j >= p.size()) {
    if (!timedOut && j - start < kMaxSequence) return false;
    used = j;  // unfinished or too long: dropped
    return true;
  }
  auto final = static_cast<std::uint8_t>(p[j]);
  if (final < 0x40 || final > 0x7E) {
    used = j;  // broken sequence: drop what came before the stray byte
    return true;
  }
  used = j + 1;
  std::string params = p.substr(i, j - i);
  if (!params.empty() && params[0] == '<') {
    // SGR mouse report: Esc [ < b ; x ; y M (press) or m (release).
    std::vector<int> v = parameters(params.substr(1));
    int b = parameterAt(v, 0, 0);
    int x = parameterAt(v, 1, 1) - 1;
    int y = parameterAt(v, 2, 1) - 1;
    if (final == 'M' && (b & 3) != 3 && (b & 0x60) == 0)
      emitClick(MouseClick{y, x, static_cast<MouseButton>(b & 3)});
    return true;
  }
  if (!params.empty() && (params[0] < '0' || params[0] > ';')) return true;  // private: ignored
  std::vector<int> v = parameters(params);
  Modifiers m = modifiersOf(parameterAt(v, 1, 1));
  if (final == '~' || final == '^' || final == '$') {
    // rxvt marks Ctrl with "^" and Shift with "$" in place of "~".
    if (final == '^') m.ctrl = true;
    if (final == '$') m.shift = true;
    bool shifted = false;
    Named n = tildeKey(parameterAt(v, 0, 0), shifted);
    if (shifted) m.shift = true;
    if (n != Named::None) emitKey(keyOf(n, m));
    return true;
  }
  if (final == 'u') {
    // Keys reported as code point and modifiers.
    int cp = parameterAt(v, 0, 0);
    if (cp <= 0 || cp > 0x10FFFF) return true;
    int code = cp < 0x80 ? cp : unicodeToCp437(static_cast<char32_t>(cp));
    if (code < 0) return true;
    auto c = static_cast<std::uint8_t>(code);
    if (m.alt) {
      emitKey(altByteKey(c));
    } else if (m.ctrl && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) {
      emitKey(ctrlKey(static_cast<char>(c)));
    } else {
      emitKey(plainByteKey(c));
    }
    return true;
  }
  if (final >= 'a' && final <= 'd') {
    // rxvt: Shift with an arrow.
    static constexpr Key kArrows[] = {kKeyUp, kKeyDown, kKeyRight, kKeyLeft};
    emitKey(kArrows[final - 'a']);
    return true;
  }
  Named n = letterKey(static_cast<char>(final));
  if (n != Named::None) emitKey(keyOf(n, m));
  return true;
}

}  // namespace tolvar
