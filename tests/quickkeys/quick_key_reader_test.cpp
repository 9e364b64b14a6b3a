// QuickKeyReader: recording and playing quick keys as a menu and a prompt read
// them, the recording note, the quick-key list, saving and damaged files.
#include "quickkeys/quick_key_reader.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/byte_order.h"
#include "tests/support/screen_harness.h"
#include "ui/dialogs.h"
#include "ui/status_line.h"

namespace tolvar {
namespace {

using test::ScreenHarness;
using test::ScreenImage;

// A key holds its scan code in the high byte and its character in the low byte: kA, 0x1E41, is
// scan code 0x1E with 'A' (0x41). kLowA differs from it in the low byte alone, so code that
// compares scan codes takes both as one key.
constexpr Key kA = 0x1E41, kB = 0x3042, kLowA = 0x1E61, kLowB = 0x3062, kX = 0x2D78;

// Fills a record directly, without the recording path, so that a playback test does not depend on
// recording. Function keys count from 1 and records from 0, so F5 is record 4. Callers pass at
// most ten keys, the most a record holds.
void define(QuickKeyReader& reader, int functionKey, std::vector<Key> keys) {
  QuickKeyRecord& record = reader.table().record(functionKey - 1);
  record.count = static_cast<std::uint16_t>(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) record.keys[i] = keys[i];
}

// The keys a caller receives from `count` calls of nextKey.
std::vector<Key> readKeys(QuickKeyReader& reader, int count) {
  std::vector<Key> keys;
  for (int i = 0; i < count; ++i) keys.push_back(reader.nextKey());
  return keys;
}

std::string repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// Searches the frames the display kept, because a note or message that has since been blanked or
// closed is no longer on the final screen that h.row() reads.
bool anyFrameShows(ScreenHarness& h, int row, const std::string& text) {
  for (const ScreenImage& frame : h.display().frames())
    if (frame.row(row).find(text) != std::string::npos) return true;
  return false;
}

TEST(QuickKeyReader, RecordsThroughTheListAndPlaysBack) {
  ScreenHarness h;
  QuickKeyReader reader("");
  // Alt-= opens the list and F5 picks the record to fill. A and B are recorded and also go to the
  // caller, the second Alt-= ends the recording, F5 then plays A and B, and x is an ordinary key.
  // That makes the five keys read below; neither Alt-= nor F5 is among them.
  h.type("<Alt-=><F5>AB<Alt-=><F5>x");
  std::vector<Key> got;
  ASSERT_TRUE(h.run([&] { got = readKeys(reader, 5); }));
  EXPECT_EQ(got, (std::vector<Key>{kA, kB, kA, kB, kX}));
  const QuickKeyRecord& record = reader.table().record(4);
  EXPECT_EQ(record.count, 2);
  EXPECT_EQ(record.keys[0], kA);
  EXPECT_EQ(record.keys[1], kB);
  EXPECT_FALSE(reader.recording());
  // While recording, row 23 carried the note; Alt-= blanked it again.
  EXPECT_TRUE(anyFrameShows(h, 23, "Recording quick key F 5 -- Press <Alt>= to end"));
  EXPECT_EQ(h.row(23), std::string(80, ' '));
  EXPECT_EQ(h.screen().attributeAt(23, 0), 0x1F);
}

// A menu as the program's menus are: its line on the status line, one key at
// a time from the reader, commands by scan code, Esc to leave.
std::string runMenu(QuickKeyReader& reader) {
  // The scope is a named object so that the menu's line stays up for the whole loop and is popped
  // on return.
  const StatusScope status("Alpha Beta");
  std::string chosen;
  for (;;) {
    const Key key = reader.nextKey();
    if (scanCode(key) == 0x01) break;
    // 0x1E41 and 0x1E61 both have scan code 0x1E, so A and a choose the same command.
    if (scanCode(key) == 0x1E) chosen += 'A';
    if (scanCode(key) == 0x30) chosen += 'B';
  }
  return chosen;
}

TEST(QuickKeyReader, QuickKeysDriveAMenu) {
  ScreenHarness h;
  QuickKeyReader reader("");
  // While being recorded, a and b already drive the menu (AB). F4 then plays them (AB), B is typed
  // (B), F4 plays again (AB), F2 is empty and adds nothing, and Esc leaves: ABABBAB.
  h.type("<Alt-=><F4>ab<Alt-=><F4>B<F4><F2><Esc>");
  std::string chosen;
  ASSERT_TRUE(h.run([&] { chosen = runMenu(reader); }));
  EXPECT_EQ(chosen, "ABABBAB");
  EXPECT_EQ(h.keysLeft(), 0);
}

TEST(QuickKeyReader, PlaybackCases) {
  struct Case {
    const char* name;
    std::vector<Key> f5;
    const char* script;
    std::vector<Key> expected;
  };
  const Case cases[] = {
      {"empty record reads on", {}, "<F5>x", {kX}},
      {"F1 reaches the caller", {}, "<F1>x", {kKeyF1, kX}},
      {"a new quick key replaces the playback", {kLowA, kLowB}, "<F5>", {kLowA}},
  };
  for (const Case& c : cases) {
    ScreenHarness h;
    QuickKeyReader reader("");
    define(reader, 5, c.f5);
    h.type(c.script);
    std::vector<Key> got;
    // Reads exactly as many keys as the case expects. In the first case F5 has nothing to play, so
    // the single call must go on to x rather than return an empty key.
    ASSERT_TRUE(h.run([&] { got = readKeys(reader, static_cast<int>(c.expected.size())); })) << c.name;
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

TEST(QuickKeyReader, RecordingTakesThePlayedKeysAndF1) {
  ScreenHarness h;
  QuickKeyReader reader("");
  define(reader, 5, {kLowA, kLowB});
  // Takes the function key's number, not the record index: 3 fills record 2, which is checked
  // below. The note is on the screen at once, before any key is read.
  reader.startRecording(3);
  EXPECT_EQ(h.screen().text(23, 0, 47), "Recording quick key F 3 -- Press <Alt>= to end ");
  h.type("<F5><F1><Alt-=>x");
  std::vector<Key> got;
  ASSERT_TRUE(h.run([&] { got = readKeys(reader, 4); }));
  // What is recorded is what the caller receives: F5 goes into F3 as the two keys it played, not
  // as F5 itself. The closing Alt-= is neither recorded nor returned.
  EXPECT_EQ(got, (std::vector<Key>{kLowA, kLowB, kKeyF1, kX}));
  const QuickKeyRecord& f3 = reader.table().record(2);
  ASSERT_EQ(f3.count, 3);
  EXPECT_EQ(f3.keys[0], kLowA);
  EXPECT_EQ(f3.keys[1], kLowB);
  EXPECT_EQ(f3.keys[2], kKeyF1);
}

TEST(QuickKeyReader, EleventhKeyEndsTheRecordingAndGoesToTheCaller) {
  ScreenHarness h;
  QuickKeyReader reader("");
  reader.startRecording(2);
  // The letters a to j fill the ten slots. k no longer fits, so it ends the recording and brings
  // up the message, which the Space answers; k itself is still returned as the eleventh key.
  h.type("abcdefghijk<Space>");
  std::vector<Key> got;
  ASSERT_TRUE(h.run([&] { got = readKeys(reader, 11); }));
  EXPECT_EQ(got.back(), 0x256B);  // k
  EXPECT_FALSE(reader.recording());
  EXPECT_EQ(reader.table().record(1).count, 10);
  EXPECT_EQ(reader.table().record(1).keys[9], 0x246A);  // j
  EXPECT_TRUE(anyFrameShows(h, 11, "Maximum quick key length exceeded : Press any key"));
  EXPECT_EQ(h.row(23), std::string(80, ' '));
}

TEST(QuickKeyReader, TerminationRequestStopsPlaybackAndRecordingWithoutSaving) {
  ScreenHarness h;
  // The reader gets a real file name here, so that a save would leave a file for the check at the
  // end to find.
  QuickKeyReader reader("tolvar.qck");
  setTerminationFallback(
      [] { throw std::runtime_error("the reader went on after the termination request"); });
  define(reader, 5, {kLowA, kLowB, kX});
  reader.startRecording(3);
  h.type("<F5>B");
  Key first = kKeyNone;
  // One key is read before the request: a is played from F5 and recorded in F3, while b and x of
  // F5 are still pending.
  ASSERT_TRUE(h.run([&] { first = reader.nextKey(); }));
  EXPECT_EQ(first, kLowA);
  // A hang-up while F5 plays and F3 records.
  requestTermination(SIGHUP);
  std::vector<Key> got;
  ASSERT_TRUE(h.run([&] {
    // With playback pending this would normally report 1. After the request it reports Esc, as
    // nextKey does, so callers that poll are led out too.
    got.push_back(reader.keyWaiting());
    got.push_back(reader.nextKey());
    got.push_back(reader.nextKey());
    reader.showQuickKeyList();  // answered by Esc: closes at once
  }));
  EXPECT_EQ(got, (std::vector<Key>{kKeyEsc, kKeyEsc, kKeyEsc})) << "the rest of F5 is not typed";
  EXPECT_FALSE(reader.recording());
  const QuickKeyRecord& f3 = reader.table().record(2);
  ASSERT_EQ(f3.count, 1) << "nothing after the request is recorded";
  EXPECT_EQ(f3.keys[0], kLowA);
  EXPECT_EQ(h.row(23), std::string(80, ' ')) << "the recording note is gone";
  EXPECT_FALSE(std::ifstream("tolvar.qck").good()) << "nothing is saved";
  // Only the F5 was taken from the keyboard. The Esc keys are supplied by the request and use up
  // no typed key.
  EXPECT_EQ(h.keysLeft(), 1) << "the typed B stays unread";
}

TEST(QuickKeyReader, KeyWaitingReportsPendingPlayback) {
  ScreenHarness h;
  QuickKeyReader reader("");
  define(reader, 5, {kLowA, kLowB});
  h.type("<F5><Idle>");
  // The starting 99 makes sure that the 0 expected in `after` comes from the call and not from the
  // initial value.
  Key first = 0, waiting = 0, second = 0, after = 99;
  ASSERT_TRUE(h.run([&] {
    first = reader.nextKey();
    // Reports that b is pending without consuming it, so the next read still returns b. Once the
    // playback is used up, the answer depends on the keyboard, which is idle here.
    waiting = reader.keyWaiting();
    second = reader.nextKey();
    after = reader.keyWaiting();
  }));
  EXPECT_EQ(first, kLowA);
  EXPECT_EQ(waiting, 1);
  EXPECT_EQ(second, kLowB);
  EXPECT_EQ(after, 0);
}

TEST(QuickKeyReader, QuickKeysTypeIntoPromptsButNotIntoQuestions) {
  ScreenHarness h;
  QuickKeyReader reader("");
  define(reader, 5, {kLowA, kLowB});
  define(reader, 6, {0x1579});  // y
  char text[30] = "";
  bool accepted = false;
  bool yes = true;
  // The prompt reads through the reader, so F5 types ab, followed by c and Enter. The question is
  // not given the reader: if F6 were played there, its y would answer yes before the n is reached.
  h.type("<F5>c<Enter><F6>n");
  ASSERT_TRUE(h.run([&] {
    accepted = inputLine(reader, "Word", text, 30, nullptr);
    yes = askYesNo("Quit");
  }));
  EXPECT_TRUE(accepted);
  EXPECT_STREQ(text, "abc");
  EXPECT_FALSE(yes);  // F6 is just an ignored key to the question
}

TEST(QuickKeyReader, ListShowsTheQuickKeys) {
  ScreenHarness h;
  QuickKeyReader reader("");
  define(reader, 2, {kLowA, kLowB});
  define(reader, 10, {0x2D78, 0x1579, 0x2C7A});
  h.type("<Alt-=>");
  // The script runs out while the list is open, so nextKey never returns and run() reports false.
  // That leaves the list on the screen for the checks below.
  EXPECT_FALSE(h.run([&] { reader.nextKey(); }));
  const ScreenImage s = h.screen();
  EXPECT_EQ(s.text(5, 25, 30), "╔" + repeat("═", 28) + "╗");
  EXPECT_EQ(s.text(6, 26, 28), "Quick keys currently defined");
  // Quick key n stands on row n + 6: F2 on row 8, F10 on row 16, and the bottom border on row 17.
  // The list shows each key's character, its low byte, so 0x1E61 appears as a.
  EXPECT_EQ(s.text(8, 26, 10), "F 2 ab    ");
  EXPECT_EQ(s.text(9, 26, 10), "F 3       ");
  EXPECT_EQ(s.text(16, 26, 10), "F10 xyz   ");
  EXPECT_EQ(s.text(17, 25, 1), "╚");
  EXPECT_EQ(s.attributeAt(6, 26), 0x1F);
  EXPECT_EQ(s.text(24, 0, 15), "Save (Fn) Help ");
}

TEST(QuickKeyReader, ListClosesOnAnyOtherKeyAndRestoresTheScreen) {
  ScreenHarness h;
  QuickKeyReader reader("");
  // A status line of the test's own shows whether the list pops exactly what it pushes: the depth
  // must be 1 again at the end.
  pushStatus("Menu");
  const std::string before = h.row(6);
  // Esc only closes the list. It is not passed on, so the same nextKey call goes on to return x.
  h.type("<Alt-=><Esc>x");
  Key got = 0;
  ASSERT_TRUE(h.run([&] { got = reader.nextKey(); }));
  EXPECT_EQ(got, kX);
  EXPECT_EQ(h.row(6), before);
  EXPECT_EQ(h.screen().text(24, 0, 5), "Menu ");
  EXPECT_EQ(statusDepth(), 1);
}

TEST(QuickKeyReader, SaveFromTheListWritesTheTableThatLoadsAtStart) {
  ScreenHarness h;
  {
    QuickKeyReader reader(kMainQuickKeyFile);
    define(reader, 7, {kLowA, kKeyEnter});
    // S saves and closes the list, and the x after it is the key the caller gets.
    h.type("<Alt-=>Sx");
    ASSERT_TRUE(h.run([&] { EXPECT_EQ(reader.nextKey(), kX); }));
    std::ifstream in(kMainQuickKeyFile, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Ten records of 22 bytes each, a two-byte count and ten two-byte keys, whatever number of
    // keys is defined.
    EXPECT_EQ(bytes.size(), 220u);
  }
  // The first reader is gone by now, so the keys of F7 can come only from the file.
  QuickKeyReader again(kMainQuickKeyFile);
  h.type("<F7>");
  std::vector<Key> got;
  ASSERT_TRUE(h.run([&] { got = readKeys(again, 2); }));
  EXPECT_EQ(got, (std::vector<Key>{kLowA, kKeyEnter}));
}

TEST(QuickKeyReader, SaveThatCannotCreateTheFileSaysSo) {
  ScreenHarness h;
  QuickKeyReader reader("no-such-folder/tolvar.qck");
  // The Space answers the failure message. The reader then carries on and returns x.
  h.type("<Alt-=>S<Space>x");
  ASSERT_TRUE(h.run([&] { EXPECT_EQ(reader.nextKey(), kX); }));
  EXPECT_TRUE(anyFrameShows(h, 11, "Unable to create macro file : Press any key"));
}

TEST(QuickKeyReader, ListHelpShowsMacrosAndStartsRecordingFromTheList) {
  ScreenHarness h;
  std::vector<std::string> topics;
  // A null topic is turned into a visible text, because a std::string must not be built from a
  // null pointer.
  setHelpHandler([&](const char* topic, KeySource&) { topics.emplace_back(topic ? topic : "(null)"); },
                 keyboard());
  QuickKeyReader reader("");
  // F1 and H each ask for help and leave the list open, so F9 can still pick a record. q is then
  // recorded and returned, Alt-= ends the recording, and x follows.
  h.type("<Alt-=><F1>H<F9>q<Alt-=>x");
  std::vector<Key> got;
  ASSERT_TRUE(h.run([&] { got = readKeys(reader, 2); }));
  EXPECT_EQ(topics, (std::vector<std::string>{"Macros", "Macros"}));
  EXPECT_EQ(got, (std::vector<Key>{0x1071, kX}));
  EXPECT_EQ(reader.table().record(8).count, 1);
}

TEST(QuickKeyReader, DamagedRecordCannotReplayItself) {
  ScreenHarness h;
  // F3's record holds the key F3 itself and q; F4's holds F3 (a chain).
  std::vector<std::uint8_t> bytes(220, 0);
  // A record starts at 22 times its index, with its keys after the two-byte count. put(2, 1, ...)
  // therefore writes at 44 + 2 + 2 = 48.
  auto put = [&](int record, int slot, Key key) {
    storeU16(&bytes[static_cast<std::size_t>(kQuickKeyRecordBytes * record + 2 + 2 * slot)], key);
  };
  bytes[kQuickKeyRecordBytes * 2] = 2;
  put(2, 0, kKeyF3);
  put(2, 1, 0x1071);
  bytes[kQuickKeyRecordBytes * 3] = 1;
  put(3, 0, kKeyF3);
  // The file has to be there before the reader is constructed, since the table is loaded at that
  // point.
  h.writeFile(kMainQuickKeyFile, std::string(bytes.begin(), bytes.end()));
  QuickKeyReader reader(kMainQuickKeyFile);
  h.type("<F3><F4>x");
  std::vector<Key> got;
  ASSERT_TRUE(h.run([&] { got = readKeys(reader, 2); }));
  // A function key met during playback neither starts its record nor reaches the caller. F3 thus
  // yields only q, F4 yields nothing, and x comes from the keyboard. Were F3 followed, it would
  // play itself without end.
  EXPECT_EQ(got, (std::vector<Key>{0x1071, kX}));
}

}  // namespace
}  // namespace tolvar
