// Key codes and the keyboard: 16-bit BIOS-style key codes (scan code in the
// high byte, character code in the low byte), named constants, the key queue
// that the display fills, getKey/peekKey, the process-wide termination
// request that makes every key loop end, and the KeySource interface through
// which menus, prompts and pick lists read their keys.
#pragma once

#include <cstdint>
#include <functional>

namespace tolvar {

using Key = std::uint16_t;

// The scan code (high byte) of a key code.
constexpr std::uint8_t scanCode(Key key) { return static_cast<std::uint8_t>(key >> 8); }
// The character code (low byte) of a key code; 0 for function and cursor keys.
constexpr std::uint8_t charCode(Key key) { return static_cast<std::uint8_t>(key & 0xFF); }
// Builds a key code.
constexpr Key makeKey(std::uint8_t scan, std::uint8_t character) {
  return static_cast<Key>((scan << 8) | character);
}

// Scan codes the toolkit and the menus act on.
constexpr std::uint8_t kScanEsc = 0x01;
constexpr std::uint8_t kScanBackspace = 0x0E;
constexpr std::uint8_t kScanTab = 0x0F;
constexpr std::uint8_t kScanEnter = 0x1C;
constexpr std::uint8_t kScanF1 = 0x3B;
constexpr std::uint8_t kScanF2 = 0x3C;
constexpr std::uint8_t kScanF10 = 0x44;
constexpr std::uint8_t kScanAltEquals = 0x83;

// Whole key codes.
constexpr Key kKeyNone = 0x0000;
constexpr Key kKeyEnter = 0x1C0D;
constexpr Key kKeyEsc = 0x011B;
constexpr Key kKeyBackspace = 0x0E08;
constexpr Key kKeyTab = 0x0F09;
constexpr Key kKeyShiftTab = 0x0F00;
constexpr Key kKeySpace = 0x3920;
constexpr Key kKeyCtrlEnter = 0x1C0A;

constexpr Key kKeyF1 = 0x3B00;
constexpr Key kKeyF2 = 0x3C00;
constexpr Key kKeyF3 = 0x3D00;
constexpr Key kKeyF4 = 0x3E00;
constexpr Key kKeyF5 = 0x3F00;
constexpr Key kKeyF6 = 0x4000;
constexpr Key kKeyF7 = 0x4100;
constexpr Key kKeyF8 = 0x4200;
constexpr Key kKeyF9 = 0x4300;
constexpr Key kKeyF10 = 0x4400;
constexpr Key kKeyShiftF1 = 0x5400;  // Shift-F1 .. Shift-F10: 0x5400 .. 0x5D00
constexpr Key kKeyShiftF10 = 0x5D00;
constexpr Key kKeyCtrlF1 = 0x5E00;  // Ctrl-F1 .. Ctrl-F10: 0x5E00 .. 0x6700
constexpr Key kKeyAltF1 = 0x6800;   // Alt-F1 .. Alt-F10: 0x6800 .. 0x7100

constexpr Key kKeyHome = 0x4700;
constexpr Key kKeyUp = 0x4800;
constexpr Key kKeyPgUp = 0x4900;
constexpr Key kKeyLeft = 0x4B00;
constexpr Key kKeyRight = 0x4D00;
constexpr Key kKeyEnd = 0x4F00;
constexpr Key kKeyDown = 0x5000;
constexpr Key kKeyPgDn = 0x5100;
constexpr Key kKeyInsert = 0x5200;
constexpr Key kKeyDelete = 0x5300;
constexpr Key kKeyCtrlLeft = 0x7300;
constexpr Key kKeyCtrlRight = 0x7400;
constexpr Key kKeyCtrlEnd = 0x7500;
constexpr Key kKeyCtrlPgDn = 0x7600;
constexpr Key kKeyCtrlHome = 0x7700;
constexpr Key kKeyCtrlPgUp = 0x8400;
constexpr Key kKeyCtrlUp = 0x8D00;
constexpr Key kKeyCtrlDown = 0x9100;
constexpr Key kKeyAltEquals = 0x8300;
constexpr Key kKeyAltMinus = 0x8200;
constexpr Key kKeyAltQ = 0x1000;
constexpr Key kKeyAltS = 0x1F00;

// The n-th function key, n = 1 to 10 (F1 0x3B00 .. F10 0x4400).
constexpr Key functionKey(int n) { return static_cast<Key>((kScanF1 + n - 1) << 8); }
// Shift with the n-th function key, n = 1 to 10.
constexpr Key shiftFunctionKey(int n) { return static_cast<Key>(kKeyShiftF1 + ((n - 1) << 8)); }

// Scan codes of the printable ASCII characters 0x20..0x7E on the US layout.
inline constexpr std::uint8_t kPrintableScan[95] = {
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

// The scan code of a letter, digit or punctuation character on the US layout
// (Shift gives the same scan code); 0 for characters without a key. Menus
// dispatch on it: `case scanCodeOf('f'):` is the F key in any case and with
// Ctrl or Alt.
constexpr std::uint8_t scanCodeOf(std::uint8_t character) {
  if (character < 0x20 || character > 0x7E) return 0;
  return kPrintableScan[character - 0x20];
}
// The key code BIOS gives for a typed character: its scan code and the
// character ("a" 0x1E61, "A" 0x1E41, "!" 0x0221, space 0x3920). Characters
// 1 to 26 give the Ctrl-letter codes; Enter, Tab, Backspace and Esc their
// keys; characters above 127 the character with scan code 0.
Key keyFromCharacter(std::uint8_t character);
// Ctrl with a letter: the letter's scan code and codes 1 to 26 (Ctrl-Y 0x1519).
Key ctrlKey(char letter);
// Alt with a character as BIOS gives it: letters their scan code and 0
// (Alt-Q 0x1000), digits 0x7800..0x8100, "-" 0x8200, "=" 0x8300, other
// punctuation its scan code and 0; 0 for characters without an Alt code.
Key altKey(std::uint8_t character);

// --- The key queue -------------------------------------------------------

// Appends a key to the queue (called by displays and tests).
void pushKey(Key key);
// Empties the queue.
void clearKeys();
// Number of keys queued now (without asking the display).
int queuedKeyCount();
// Flushes the screen, then waits for a key and returns it. Once termination
// is requested: Esc at once, without flushing or asking the display, and the
// queued keys stay where they are.
Key getKey();
// Flushes the screen and returns the next waiting key without removing it, or
// 0 when no key waits. Once termination is requested: Esc, as getKey.
Key peekKey();

// --- The termination request ----------------------------------------------
//
// A hang-up or a termination signal does not end the program where it stands:
// the signal handler requests termination, every key loop then sees Esc (or
// the request itself, for loops that Esc does not end), the menus return, the
// program's owner objects are destroyed in order, and only then does the
// program end by the signal.

// Answers (Esc from getKey or peekKey) handed out after the request before
// the termination fallback is called: a loop that ignores Esc cannot spin
// for ever after a hang-up.
constexpr int kMaxKeysAfterTermination = 1000;

// Asks the program to end. Async-signal-safe (a store into volatile
// sig_atomic_t flags), so signal handlers call it. The first request's
// signal is kept; later ones change nothing.
void requestTermination(int signal);
// True once termination was requested.
bool terminationRequested();
// The signal of the first request; 0 while none was made.
int terminationSignal();
// Installs what getKey calls when kMaxKeysAfterTermination answers have been
// handed out since the request (the program's installs run its fatal
// clean-up and end it); an empty function removes it. Should it return, the
// count starts again and Esc goes on being the answer.
void setTerminationFallback(std::function<void()> fallback);
// Tests only: forgets the request, its count of answers and the fallback.
void resetTermination();

// A process ended by signal n is reported by shells as this plus n.
constexpr int kSignalExitBase = 128;
// Ends the process by the signal's default action, as if the signal had
// never been caught, so that its parent sees how it ended. For the end of a
// program after a termination request, once its terminal is put back. No
// core is dumped, though SIGQUIT's default action would dump one: the
// program has ended in order by then, and a core of that end would only
// litter the user's folder (or the system's crash reports).
[[noreturn]] void endBySignal(int signal);

// --- Key sources ---------------------------------------------------------

// What menus, prompts and pick lists read their keys from.
class KeySource {
 public:
  virtual ~KeySource() = default;
  // Waits for the next key and returns it.
  virtual Key nextKey() = 0;
  // Without waiting: 1 when played-back keys are pending, else the code of the
  // key that waits, or 0 when none does.
  virtual Key keyWaiting() = 0;
};

// The plain keyboard: getKey and peekKey.
class KeyboardSource : public KeySource {
 public:
  Key nextKey() override;
  Key keyWaiting() override;
};

// A process-wide KeyboardSource, for callers that have no source of their own.
KeySource& keyboard();

}  // namespace tolvar
