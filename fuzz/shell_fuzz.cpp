// Fuzzes the whole program: tolvar runs on a headless display over the small
// data set, all of its files in memory, and the input becomes what the user
// types. The first byte picks command-line options (bit 0: -s, bit 1: -Etxt),
// every further byte is one key: printable characters and control characters
// as typed, the bytes from 0x7F on function, cursor and Alt keys and the PC
// character set's characters. When the input's keys run out, Esc, Y and Alt-Q
// are typed until the program has ended, and then termination is requested.
// The file-name prompts create files through the system: '/' and '~' are
// never typed, so every name they get is in the process's own folder (emptied
// before each run), and PATH names no folder, so printing finds no spooler.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/os_file.h"
#include "fuzz/fuzz_support.h"
#include "help/help_format.h"
#include "shell/startup.h"
#include "ui/keys.h"

using namespace tolvar;

namespace {

// A help file with one topic, so that help opens without a message.
constexpr std::string_view kHelpFile(
    "\x01\x01\x14\x39\x14\x02Hi\x06\x00"
    "ab\xff\x05"
    "cd",
    16);

constexpr std::uint8_t kFirstSpecialByte = 0x7F;

// The keys the bytes from 0x7F on stand for: function keys, cursor keys, the
// quick-key list, Alt-Q and Alt-S, then Alt with every letter and digit;
// bytes beyond them type themselves (characters of the PC character set).
const std::vector<Key>& specialKeys() {
  static const std::vector<Key> keys = [] {
    std::vector<Key> list = {
        kKeyF1,       kKeyF2,       kKeyF3,        kKeyF4,       kKeyF5,        kKeyF6,       kKeyF7,
        kKeyF8,       kKeyF9,       kKeyF10,       kKeyShiftF1,  kKeyShiftF10,  kKeyCtrlF1,   kKeyAltF1,
        kKeyHome,     kKeyUp,       kKeyPgUp,      kKeyLeft,     kKeyRight,     kKeyEnd,      kKeyDown,
        kKeyPgDn,     kKeyInsert,   kKeyDelete,    kKeyCtrlLeft, kKeyCtrlRight, kKeyCtrlEnd,  kKeyCtrlPgDn,
        kKeyCtrlHome, kKeyCtrlPgUp, kKeyCtrlUp,    kKeyCtrlDown, kKeyAltEquals, kKeyAltMinus, kKeyAltQ,
        kKeyAltS,     kKeyShiftTab, kKeyCtrlEnter,
    };
    for (char c = 'a'; c <= 'z'; ++c) list.push_back(altKey(static_cast<std::uint8_t>(c)));
    for (char c = '0'; c <= '9'; ++c) list.push_back(altKey(static_cast<std::uint8_t>(c)));
    return list;
  }();
  return keys;
}

Key keyOf(std::uint8_t byte) {
  if (byte == '/' || byte == '~') return keyFromCharacter('_');
  if (byte < kFirstSpecialByte) return keyFromCharacter(byte);
  const std::size_t index = byte - kFirstSpecialByte;
  if (index < specialKeys().size()) return specialKeys()[index];
  return keyFromCharacter(byte);
}

// The process folder emptied, HOME in it and PATH naming a folder that is not
// there; once per run.
void prepareFolder() {
  static const bool environment = [] {
    const std::string& folder = fuzz::processFolder();
    setenv("HOME", folder.c_str(), 1);
    setenv("PATH", (folder + "/no-programs").c_str(), 1);
    return true;
  }();
  (void)environment;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(fuzz::processFolder(), ignored))
    std::filesystem::remove_all(entry.path(), ignored);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  prepareFolder();
  fuzz::FuzzInput input(data, size);
  const std::uint8_t options = input.byte();
  std::vector<const char*> argv = {"tolvar"};
  if (options & 1) argv.push_back("-s");
  if (options & 2) argv.push_back("-Etxt");
  std::vector<Key> keys;
  while (!input.empty()) keys.push_back(keyOf(input.byte()));

  fuzz::MemoryFileSystem files;
  files.copyFrom(fuzz::smallDataSet());
  files.addFile(kHelpFileName, kHelpFile);
  const ScopedFileSystem scoped(files);
  fuzz::KeyFeedDisplay display(std::move(keys), {kKeyEsc, keyFromCharacter('y'), kKeyAltQ});
  const fuzz::ToolkitScope toolkit(display);
  // After the toolkit's reset, which forgets the termination fallback.
  const fuzz::FatalTrap trap;
  try {
    (void)runOnDisplay(static_cast<int>(argv.size()), argv.data(), display);
  } catch (const fuzz::ProgramEnded&) {
    // A fatal end, or the end after termination was requested: the run is over.
  }
  return 0;
}
