// The key-script notation of the headless tests (see key_script.h).
#include "tests/support/key_script.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "ui/cp437.h"

namespace tolvar::test {

namespace {

// Converts the text notation for keys into script steps, and key codes back into text. parseScript
// walks the script once: text in angle brackets becomes a hang-up, click, pause or named key, and
// anything else becomes the key of one character. keyFromName resolves the names and returns 0 for
// an unknown one, which parseScript turns into a ScriptError. keyName works in the other direction
// from the same name table, so a new entry there serves both.
struct NamedKey {
  const char* name;
  Key key;
};

// Order matters where names share a key: keyName takes the first match, so kKeyEsc comes out as
// "<Esc>" and not "<Escape>". F11 and F12 need entries because functionNumber stops at 10.
constexpr NamedKey kNames[] = {
    {"Enter", kKeyEnter},
    {"Esc", kKeyEsc},
    {"Escape", kKeyEsc},
    {"Tab", kKeyTab},
    {"Shift-Tab", kKeyShiftTab},
    {"Backspace", kKeyBackspace},
    {"BS", kKeyBackspace},
    {"Space", kKeySpace},
    {"Up", kKeyUp},
    {"Down", kKeyDown},
    {"Left", kKeyLeft},
    {"Right", kKeyRight},
    {"Home", kKeyHome},
    {"End", kKeyEnd},
    {"PgUp", kKeyPgUp},
    {"PgDn", kKeyPgDn},
    {"Ins", kKeyInsert},
    {"Insert", kKeyInsert},
    {"Del", kKeyDelete},
    {"Delete", kKeyDelete},
    {"Ctrl-Left", kKeyCtrlLeft},
    {"Ctrl-Right", kKeyCtrlRight},
    {"Ctrl-Home", kKeyCtrlHome},
    {"Ctrl-End", kKeyCtrlEnd},
    {"Ctrl-PgUp", kKeyCtrlPgUp},
    {"Ctrl-PgDn", kKeyCtrlPgDn},
    {"Ctrl-Up", kKeyCtrlUp},
    {"Ctrl-Down", kKeyCtrlDown},
    {"Ctrl-Enter", kKeyCtrlEnter},
    {"F11", 0x8500},
    {"F12", 0x8600},
    {"Alt-=", kKeyAltEquals},
    {"Alt--", kKeyAltMinus},
};

std::string lower(std::string_view s) {
  std::string out(s);
  // The cast keeps bytes of 0x80 and above from reaching tolower as negative values, which is
  // undefined.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// "f1".."f10" -> 1..10, else 0.
int functionNumber(std::string_view s) {
  // Expects lower case. A lone "f" gives 0, so "ctrl-f" goes on to be read as a letter.
  if (s.size() < 2 || s[0] != 'f') return 0;
  int n = 0;
  for (char c : s.substr(1)) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return 0;
    n = n * 10 + (c - '0');
  }
  return n >= 1 && n <= 10 ? n : 0;
}

}  // namespace

Key keyFromName(std::string_view name) {
  std::string n = lower(name);
  for (const NamedKey& k : kNames) {
    // Whole names are tried before the prefixes: "shift-tab" must match here, since the shift
    // branch below takes function keys only.
    if (n == lower(k.name)) return k.key;
  }
  if (n == "lt") return keyFromCharacter('<');
  if (n == "gt") return keyFromCharacter('>');
  if (n.size() > 2 && n[0] == '0' && n[1] == 'x') {
    char* end = nullptr;
    long v = std::strtol(n.c_str() + 2, &end, 16);
    // The digits must reach the end of the name and the value must fit 16 bits; zero is refused
    // because it means "unknown".
    if (*end == '\0' && v > 0 && v <= 0xFFFF) return static_cast<Key>(v);
    return 0;
  }
  if (int f = functionNumber(n)) return functionKey(f);
  auto prefixed = [&](std::string_view prefix, std::string& rest) {
    if (n.rfind(prefix, 0) != 0) return false;
    rest = n.substr(prefix.size());
    return !rest.empty();
  };
  std::string rest;
  if (prefixed("shift-", rest)) {
    if (int f = functionNumber(rest)) return shiftFunctionKey(f);
    return 0;
  }
  if (prefixed("ctrl-", rest)) {
    // The key number sits in the high byte, one apart per function key: F3 adds 2 << 8, or 0x200.
    if (int f = functionNumber(rest)) return static_cast<Key>(kKeyCtrlF1 + ((f - 1) << 8));
    if (rest.size() == 1) return ctrlKey(rest[0]);
    return 0;
  }
  if (prefixed("alt-", rest)) {
    if (int f = functionNumber(rest)) return static_cast<Key>(kKeyAltF1 + ((f - 1) << 8));
    if (rest.size() == 1) return altKey(static_cast<std::uint8_t>(rest[0]));
    return 0;
  }
  return 0;
}

std::vector<ScriptStep> parseScript(std::string_view script) {
  std::vector<ScriptStep> steps;
  std::size_t i = 0;
  while (i < script.size()) {
    auto c = static_cast<unsigned char>(script[i]);
    if (c == '<') {
      std::size_t close = script.find('>', i + 1);
      // "<->"-style names contain no ">", except the name of ">" itself.
      if (close == i + 1) close = script.find('>', i + 2);
      if (close == std::string_view::npos) throw ScriptError("unclosed < in key script");
      std::string_view name = script.substr(i + 1, close - i - 1);
      // Matching uses the lower-case copy; error messages quote the name as it was written.
      std::string n = lower(name);
      if (n == "hangup") {
        steps.push_back(ScriptStep{0, 0, true});
      } else if (n.rfind("click:", 0) == 0 || n.rfind("rightclick:", 0) == 0) {
        const bool right = n[0] == 'r';
        int row = -1;
        int column = -1;
        char end = 0;
        // Skips the prefix: "rightclick:" has 11 characters, "click:" has 6.
        const char* numbers = n.c_str() + (right ? 11 : 6);
        // The %c is there to catch trailing text: "3,4" converts two values and passes, "3,4x"
        // converts three and is refused. There is no upper limit on row or column here.
        if (std::sscanf(numbers, "%d,%d%c", &row, &column, &end) != 2 || row < 0 || column < 0)
          throw ScriptError("bad click <" + std::string(name) + ">");
        ScriptStep step;
        step.click = true;
        step.at = MouseClick{row, column, right ? MouseButton::right : MouseButton::left};
        steps.push_back(step);
      } else if (n == "idle" || n.rfind("idle:", 0) == 0) {
        // atoi gives 0 when no digits follow "idle:", and the check below then refuses the pause.
        int count = n == "idle" ? 1 : std::atoi(n.c_str() + 5);
        if (count < 1) throw ScriptError("bad pause <" + std::string(name) + ">");
        steps.push_back(ScriptStep{0, count});
      } else {
        Key key = keyFromName(name);
        if (key == 0) throw ScriptError("unknown key <" + std::string(name) + ">");
        steps.push_back(ScriptStep{key, 0});
      }
      i = close + 1;
      continue;
    }
    if (c < 0x80) {
      steps.push_back(ScriptStep{keyFromCharacter(c), 0});
      ++i;
      continue;
    }
    // A UTF-8 character: its code in the PC character set.
    std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    // The mask drops the length marker of the first byte, and each later byte adds six bits. For
    // "ü" (C3 BC), 0xC3 & 0x1F is 3, and 3 << 6 | 0x3C is 0xFC.
    char32_t cp = c & (0x7F >> length);
    for (std::size_t k = 1; k < length && i + k < script.size(); ++k) {
      cp = (cp << 6) | (static_cast<unsigned char>(script[i + k]) & 0x3F);
    }
    int code = unicodeToCp437(cp);
    if (code < 0) throw ScriptError("character outside the PC character set in key script");
    steps.push_back(ScriptStep{keyFromCharacter(static_cast<std::uint8_t>(code)), 0});
    i += length;
  }
  return steps;
}

std::vector<Key> parseKeys(std::string_view script) {
  std::vector<Key> keys;
  for (const ScriptStep& s : parseScript(script)) {
    if (s.isKey()) keys.push_back(s.key);
  }
  return keys;
}

std::string keyName(Key key) {
  std::uint8_t ch = charCode(key);
  // The whole key must match, not just its character code: the same character with another scan
  // code is not shown as plain text. "<" and ">" are left out because a bare "<" would open a name
  // when parsed again.
  if (ch >= 0x20 && ch < 0x7F && ch != '<' && ch != '>' && keyFromCharacter(ch) == key) {
    return std::string(1, static_cast<char>(ch));
  }
  for (const NamedKey& k : kNames) {
    if (k.key == key) return std::string("<") + k.name + ">";
  }
  for (int f = 1; f <= 10; ++f) {
    if (key == functionKey(f)) return "<F" + std::to_string(f) + ">";
    if (key == shiftFunctionKey(f)) return "<Shift-F" + std::to_string(f) + ">";
  }
  for (char l = 'a'; l <= 'z'; ++l) {
    if (key == ctrlKey(l)) return std::string("<Ctrl-") + static_cast<char>(l - 'a' + 'A') + ">";
    if (key == altKey(static_cast<std::uint8_t>(l))) {
      return std::string("<Alt-") + static_cast<char>(l - 'a' + 'A') + ">";
    }
  }
  // Keys that found no name, such as Ctrl-F1, end here in a form that keyFromName can read back.
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "<0x%04X>", key);
  return buffer;
}

}  // namespace tolvar::test
