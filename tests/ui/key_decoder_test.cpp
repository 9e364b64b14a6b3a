// The key decoder: the byte sequences of xterm, tmux and the Linux console
// to key codes, a lone Esc against Alt+key by time, mouse reports and UTF-8.
#include "ui/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/key_script.h"
#include "ui/keys.h"

namespace tolvar {
namespace {

// Feeds the bytes at time 0, lets the timeout pass, returns the keys.
std::vector<Key> decodeAll(std::string_view bytes) {
  KeyDecoder d;
  d.feed(bytes, 0);
  // This tick settles whatever is still waiting, so a lone Esc comes out as a key instead of
  // staying in the decoder. The 1000 ms must not be shorter than KeyDecoder::kEscapeTimeoutMs, or
  // the "\033" case would return no key.
  d.tick(1000);
  std::vector<Key> keys;
  while (d.hasEvent()) {
    InputEvent e = d.takeEvent();
    // Clicks are taken from the queue but left out, so bytes read as a mouse report show up in a
    // test as a missing key.
    if (e.kind == InputEvent::Kind::Key) keys.push_back(e.key);
  }
  return keys;
}

// The names are joined without a separator, which gives the same form as the expected strings of
// the timing cases, such as "<Esc>q".
std::string names(const std::vector<Key>& keys) {
  std::string out;
  for (Key k : keys) out += test::keyName(k);
  return out;
}

// One byte sequence and the single key it must give. The bytes are a C string, so a case cannot
// contain a NUL byte.
struct SequenceCase {
  const char* terminal;
  const char* bytes;
  // A BIOS key code: the scan code in the high byte and the character in the low one. 'a' is
  // 0x1E61, while keys without a character have 0 there, such as Up with 0x4800.
  Key key;
};

// GoogleTest prints the parameter of a failed case through this operator. Control bytes are
// spelled out, so that a failure message does not send live escape sequences to the terminal that
// shows it.
std::ostream& operator<<(std::ostream& os, const SequenceCase& c) {
  std::string shown;
  // The cast in the range check below matters where char is signed: a UTF-8 byte such as 0xC3
  // would otherwise be negative, count as less than 0x20 and be shown as a control byte.
  for (const char* p = c.bytes; *p; ++p) {
    if (*p == '\033') {
      shown += "\\e";
    } else if (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7F) {
      char b[8];
      std::snprintf(b, sizeof b, "\\x%02X", static_cast<unsigned char>(*p));
      shown += b;
    } else {
      shown += *p;
    }
  }
  return os << c.terminal << " \"" << shown << "\"";
}

class SequenceTest : public ::testing::TestWithParam<SequenceCase> {};

// Exactly one key is asked for, so a sequence that is only partly understood fails when its tail
// leaks out as characters. The size check is an ASSERT because keys[0] must not be read from an
// empty vector.
TEST_P(SequenceTest, DecodesToTheBiosKey) {
  std::vector<Key> keys = decodeAll(GetParam().bytes);
  ASSERT_EQ(keys.size(), 1u) << names(keys);
  EXPECT_EQ(keys[0], GetParam().key) << test::keyName(keys[0]) << " instead of "
                                     << test::keyName(GetParam().key);
}

// The second parameter is the modifier in xterm's coding: 2 is Shift, 3 Alt and 5 Ctrl, so
// "\033[1;5D" is Ctrl-Left, 0x7300. In the "u" form the first number is the character: 113 is 'q',
// and with 3 it gives Alt-Q, 0x1000. Shift with Up has no code of its own and gives plain Up. An
// octal escape ends after three digits, so "\0331" is Esc followed by '1'.
INSTANTIATE_TEST_SUITE_P(
    Xterm, SequenceTest,
    ::testing::Values(
        SequenceCase{"xterm", "\r", 0x1C0D}, SequenceCase{"xterm", "\x7F", 0x0E08},
        SequenceCase{"xterm", "\x08", 0x0E08}, SequenceCase{"xterm", "\t", 0x0F09},
        SequenceCase{"xterm", "\033[Z", 0x0F00}, SequenceCase{"xterm", "a", 0x1E61},
        SequenceCase{"xterm", "A", 0x1E41}, SequenceCase{"xterm", "1", 0x0231},
        SequenceCase{"xterm", "!", 0x0221}, SequenceCase{"xterm", " ", 0x3920},
        SequenceCase{"xterm", ":", 0x273A}, SequenceCase{"xterm", "=", 0x0D3D},
        SequenceCase{"xterm", "\x19", 0x1519}, SequenceCase{"xterm", "\x01", 0x1E01},
        SequenceCase{"xterm", "\x1A", 0x2C1A}, SequenceCase{"xterm", "\033[A", 0x4800},
        SequenceCase{"xterm", "\033[B", 0x5000}, SequenceCase{"xterm", "\033[C", 0x4D00},
        SequenceCase{"xterm", "\033[D", 0x4B00}, SequenceCase{"xterm", "\033OA", 0x4800},
        SequenceCase{"xterm", "\033OD", 0x4B00}, SequenceCase{"xterm", "\033[H", 0x4700},
        SequenceCase{"xterm", "\033[F", 0x4F00}, SequenceCase{"xterm", "\033OH", 0x4700},
        SequenceCase{"xterm", "\033OF", 0x4F00}, SequenceCase{"xterm", "\033[5~", 0x4900},
        SequenceCase{"xterm", "\033[6~", 0x5100}, SequenceCase{"xterm", "\033[2~", 0x5200},
        SequenceCase{"xterm", "\033[3~", 0x5300}, SequenceCase{"xterm", "\033OP", 0x3B00},
        SequenceCase{"xterm", "\033OQ", 0x3C00}, SequenceCase{"xterm", "\033OR", 0x3D00},
        SequenceCase{"xterm", "\033OS", 0x3E00}, SequenceCase{"xterm", "\033[15~", 0x3F00},
        SequenceCase{"xterm", "\033[17~", 0x4000}, SequenceCase{"xterm", "\033[18~", 0x4100},
        SequenceCase{"xterm", "\033[19~", 0x4200}, SequenceCase{"xterm", "\033[20~", 0x4300},
        SequenceCase{"xterm", "\033[21~", 0x4400}, SequenceCase{"xterm", "\033[1;2P", 0x5400},
        SequenceCase{"xterm", "\033[1;2Q", 0x5500}, SequenceCase{"xterm", "\033[1;2R", 0x5600},
        SequenceCase{"xterm", "\033[1;2S", 0x5700}, SequenceCase{"xterm", "\033[15;2~", 0x5800},
        SequenceCase{"xterm", "\033[17;2~", 0x5900}, SequenceCase{"xterm", "\033[18;2~", 0x5A00},
        SequenceCase{"xterm", "\033[19;2~", 0x5B00}, SequenceCase{"xterm", "\033[20;2~", 0x5C00},
        SequenceCase{"xterm", "\033[21;2~", 0x5D00}, SequenceCase{"xterm", "\033O2P", 0x5400},
        SequenceCase{"xterm", "\033[1;5P", 0x5E00}, SequenceCase{"xterm", "\033[1;3P", 0x6800},
        SequenceCase{"xterm", "\033[1;5D", 0x7300}, SequenceCase{"xterm", "\033[1;5C", 0x7400},
        SequenceCase{"xterm", "\033[1;5H", 0x7700}, SequenceCase{"xterm", "\033[1;5F", 0x7500},
        SequenceCase{"xterm", "\033[5;5~", 0x8400}, SequenceCase{"xterm", "\033[6;5~", 0x7600},
        SequenceCase{"xterm", "\033[1;3A", 0x9800}, SequenceCase{"xterm", "\033[1;2A", 0x4800},
        SequenceCase{"xterm", "\033q", 0x1000}, SequenceCase{"xterm", "\033Q", 0x1000},
        SequenceCase{"xterm", "\033s", 0x1F00}, SequenceCase{"xterm", "\033=", 0x8300},
        SequenceCase{"xterm", "\033-", 0x8200}, SequenceCase{"xterm", "\0331", 0x7800},
        SequenceCase{"xterm", "\0330", 0x8100}, SequenceCase{"xterm", "\033\x7F", 0x0E00},
        SequenceCase{"xterm", "\033\r", 0x1C00}, SequenceCase{"xterm", "\033", 0x011B},
        SequenceCase{"xterm", "\033[113;3u", 0x1000}, SequenceCase{"xterm", "\033[121;5u", 0x1519}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// Home and End arrive here as "\033[1~" and "\033[4~". A second Esc in front of an arrow sequence
// means Alt: "\033\033[A" gives 0x9800, the same key as xterm's "\033[1;3A".
INSTANTIATE_TEST_SUITE_P(
    Tmux, SequenceTest,
    ::testing::Values(SequenceCase{"tmux", "\033[1~", 0x4700}, SequenceCase{"tmux", "\033[4~", 0x4F00},
                      SequenceCase{"tmux", "\033OA", 0x4800}, SequenceCase{"tmux", "\033OB", 0x5000},
                      SequenceCase{"tmux", "\033OP", 0x3B00}, SequenceCase{"tmux", "\033[15~", 0x3F00},
                      SequenceCase{"tmux", "\033[1;2P", 0x5400}, SequenceCase{"tmux", "\033[21;2~", 0x5D00},
                      SequenceCase{"tmux", "\033[1;5D", 0x7300}, SequenceCase{"tmux", "\033[1;5C", 0x7400},
                      SequenceCase{"tmux", "\033\033[A", 0x9800}, SequenceCase{"tmux", "\033=", 0x8300},
                      SequenceCase{"tmux", "\033q", 0x1000}, SequenceCase{"tmux", "\033s", 0x1F00},
                      SequenceCase{"tmux", "\033[5~", 0x4900}, SequenceCase{"tmux", "\033[6~", 0x5100}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// The Linux console sends F1 to F5 with a doubled bracket and the shifted function keys as numbers
// of their own, from 23 for Shift-F1 to 34 for Shift-F10, with 27 and 30 left out. The rxvt cases
// mark Ctrl by a lower-case final letter after "\033O" or by '^' in place of '~'.
INSTANTIATE_TEST_SUITE_P(
    LinuxConsoleAndRxvt, SequenceTest,
    ::testing::Values(SequenceCase{"linux", "\033[[A", 0x3B00}, SequenceCase{"linux", "\033[[B", 0x3C00},
                      SequenceCase{"linux", "\033[[C", 0x3D00}, SequenceCase{"linux", "\033[[D", 0x3E00},
                      SequenceCase{"linux", "\033[[E", 0x3F00}, SequenceCase{"linux", "\033[17~", 0x4000},
                      SequenceCase{"linux", "\033[21~", 0x4400}, SequenceCase{"linux", "\033[23~", 0x5400},
                      SequenceCase{"linux", "\033[24~", 0x5500}, SequenceCase{"linux", "\033[25~", 0x5600},
                      SequenceCase{"linux", "\033[26~", 0x5700}, SequenceCase{"linux", "\033[28~", 0x5800},
                      SequenceCase{"linux", "\033[29~", 0x5900}, SequenceCase{"linux", "\033[31~", 0x5A00},
                      SequenceCase{"linux", "\033[32~", 0x5B00}, SequenceCase{"linux", "\033[33~", 0x5C00},
                      SequenceCase{"linux", "\033[34~", 0x5D00}, SequenceCase{"linux", "\033[1~", 0x4700},
                      SequenceCase{"linux", "\033[4~", 0x4F00}, SequenceCase{"linux", "\033[2~", 0x5200},
                      SequenceCase{"linux", "\033[3~", 0x5300}, SequenceCase{"linux", "\033[A", 0x4800},
                      SequenceCase{"linux", "\033x", 0x2D00}, SequenceCase{"linux", "\x7F", 0x0E08},
                      SequenceCase{"rxvt", "\033[7~", 0x4700}, SequenceCase{"rxvt", "\033[8~", 0x4F00},
                      SequenceCase{"rxvt", "\033[11~", 0x3B00}, SequenceCase{"rxvt", "\033[14~", 0x3E00},
                      SequenceCase{"rxvt", "\033Od", 0x7300}, SequenceCase{"rxvt", "\033Oc", 0x7400},
                      SequenceCase{"rxvt", "\033[5^", 0x8400}, SequenceCase{"rxvt", "\033[a", 0x4800}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// ---- Esc against Alt+key, by time -----------------------------------------

struct TimingStep {
  // An absolute time in milliseconds, not the gap since the step before, so the steps of a case
  // are listed in rising order.
  std::int64_t at;
  const char* bytes;  // nullptr: only a tick at that time
};

struct TimingCase {
  const char* what;
  std::vector<TimingStep> steps;
  const char* expected;  // key names
};

class EscapeTimingTest : public ::testing::TestWithParam<TimingCase> {};

// All steps go to one decoder, so waiting bytes carry over from step to step. No closing tick
// follows: an Esc that is still waiting is missing from the result, as in the case that expects
// only "ab".
TEST_P(EscapeTimingTest, TellsEscFromAltKey) {
  KeyDecoder d;
  for (const TimingStep& s : GetParam().steps) {
    if (s.bytes != nullptr) {
      d.feed(s.bytes, s.at);
    } else {
      d.tick(s.at);
    }
  }
  std::vector<Key> keys;
  while (d.hasEvent()) keys.push_back(d.takeEvent().key);
  EXPECT_EQ(names(keys), GetParam().expected) << GetParam().what;
}

// The cases are written relative to the decoder's own constant, so most of them follow when the
// timeout is changed. Fixed gaps remain, such as the 3 ms in the split sequence, which must stay
// below it.
constexpr std::int64_t kT = KeyDecoder::kEscapeTimeoutMs;

// The limit itself counts as passed: at kT - 1 the Esc still waits, at kT it is out. With 'a' at 0
// and Esc at 30, a tick at 30 + kT - 1 must still give only "a"; timed from the first byte, the
// Esc would already be out. "\033[" left alone becomes Alt+[, 0x1A00. An unknown sequence is
// swallowed up to its final letter, so the 'x' behind it survives.
INSTANTIATE_TEST_SUITE_P(
    Cases, EscapeTimingTest,
    ::testing::Values(
        TimingCase{"Esc alone waits for the timeout", {{0, "\033"}, {kT - 1, nullptr}}, ""},
        TimingCase{"Esc alone after the timeout", {{0, "\033"}, {kT, nullptr}}, "<Esc>"},
        TimingCase{"Esc and a key at once", {{0, "\033q"}}, "<Alt-Q>"},
        TimingCase{"key within the timeout", {{0, "\033"}, {kT / 2, "q"}}, "<Alt-Q>"},
        TimingCase{"key after the timeout", {{0, "\033"}, {kT + 20, "q"}}, "<Esc>q"},
        TimingCase{"two Escs", {{0, "\033\033"}, {kT, nullptr}}, "<Esc><Esc>"},
        TimingCase{"Esc then a sequence", {{0, "\033"}, {kT, nullptr}, {kT + 5, "\033[A"}}, "<Esc><Up>"},
        TimingCase{"sequence split over reads", {{0, "\033[1;"}, {3, "5D"}}, "<Ctrl-Left>"},
        TimingCase{"Esc and [ alone", {{0, "\033["}, {kT, nullptr}}, "<0x1A00>"},
        TimingCase{"keys before an Esc come out at once", {{0, "ab\033"}}, "ab"},
        TimingCase{"Esc timed from its own arrival", {{0, "a"}, {30, "\033"}, {30 + kT - 1, nullptr}}, "a"},
        TimingCase{"unknown sequence is swallowed", {{0, "\033[?1;2cx"}}, "x"},
        TimingCase{"overlong sequence is dropped",
                   {{0, "\033[1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1"}, {1, nullptr}, {kT + 1, "z"}},
                   "z"}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(KeyDecoderTest, TimeoutIsReportedWhileBytesWait) {
  KeyDecoder d;
  EXPECT_EQ(d.timeoutMs(0), -1);
  d.feed("\033", 100);
  // The Esc came at 100, so 10 ms of its wait are used up at 110. Long after the limit the answer
  // stays at 0 and does not turn negative, since -1 is the value for nothing waiting.
  EXPECT_EQ(d.timeoutMs(110), kT - 10);
  EXPECT_EQ(d.timeoutMs(500), 0);
  // The tick turns the Esc into an event, so no bytes wait any more, although the event has not
  // been taken yet.
  d.tick(500);
  EXPECT_EQ(d.timeoutMs(500), -1);
}

// ---- Mouse and UTF-8 --------------------------------------------------------

TEST(KeyDecoderTest, MousePressesBecomeClicksAndTheRestIsDropped) {
  KeyDecoder d;
  // The older mouse report: three bytes follow "\033[M", each raised by 32 to keep it printable.
  // Coordinates also count from 1, hence 33 plus the zero-based column and row.
  std::string x10 = "\033[M";
  x10 += static_cast<char>(32 + 2);  // right button
  x10 += static_cast<char>(33 + 9);  // column 9
  x10 += static_cast<char>(33 + 4);  // row 4
  // A left press at column 10, row 5, counted from 1, then its release (small 'm'), a wheel step
  // (64) and a movement with the button held (32). The closing 'k' shows that none of the reports
  // swallows or leaks a byte.
  d.feed("\033[<0;10;5M\033[<0;10;5m\033[<64;1;1M\033[<32;3;3M" + x10 + "k", 0);
  std::vector<InputEvent> events;
  while (d.hasEvent()) events.push_back(d.takeEvent());
  // The first press, the right press from the older report and the 'k' are left. Both presses have
  // row 4 and column 9, because clicks count from 0.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].kind, InputEvent::Kind::Click);
  EXPECT_EQ(events[0].click.row, 4);
  EXPECT_EQ(events[0].click.column, 9);
  EXPECT_EQ(events[0].click.button, MouseButton::left);
  EXPECT_EQ(events[1].kind, InputEvent::Kind::Click);
  EXPECT_EQ(events[1].click.row, 4);
  EXPECT_EQ(events[1].click.column, 9);
  EXPECT_EQ(events[1].click.button, MouseButton::right);
  EXPECT_EQ(events[2].key, keyFromCharacter('k'));
}

// Characters above ASCII get their code page 437 byte and no scan code, so é becomes 0x0082.
TEST(KeyDecoderTest, Utf8CharactersBecomePcCharacters) {
  EXPECT_EQ(names(decodeAll("\xC3\xA9")), "<0x0082>");  // é
  EXPECT_EQ(decodeAll("\xE2\x82\xAC").size(), 0u) << "the euro sign has no PC character";
  // Only the lead byte is lost: 'x' cannot continue the sequence and is decoded as a character of
  // its own.
  EXPECT_EQ(names(decodeAll("\xC3x")), "x") << "a broken sequence is dropped";
  KeyDecoder d;
  // A character may be split between two reads. The lead byte alone gives no event and is kept
  // until the next feed completes it.
  d.feed("\xC3", 0);
  EXPECT_FALSE(d.hasEvent());
  d.feed("\xBC", 1);  // ü
  ASSERT_TRUE(d.hasEvent());
  EXPECT_EQ(d.takeEvent().key, 0x0081);
}

// Ctrl keeps the scan code and reduces the character to its low five bits: 'Y' is 0x59, which
// leaves 0x19, so the key is 0x1519. Alt keeps the scan code with 0 as the character.
TEST(KeyCodesTest, CharacterCtrlAndAltCodes) {
  EXPECT_EQ(keyFromCharacter('y'), 0x1579);
  EXPECT_EQ(keyFromCharacter('Y'), 0x1559);
  EXPECT_EQ(ctrlKey('Y'), 0x1519);
  EXPECT_EQ(altKey('y'), 0x1500);
  EXPECT_EQ(altKey('='), kKeyAltEquals);
  EXPECT_EQ(altKey('9'), 0x8000);
  EXPECT_EQ(altKey('['), 0x1A00);
  EXPECT_EQ(keyFromCharacter(0x82), 0x0082);
  EXPECT_EQ(functionKey(10), kKeyF10);
  EXPECT_EQ(shiftFunctionKey(2), 0x5500);
}

}  // namespace
}  // namespace tolvar
