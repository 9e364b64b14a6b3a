// Fuzzes the quick-key files (quickkeys/quick_key_table.h and the reader in
// quick_key_reader.h): the input is tolvar.qck. The reader loads it, every
// record is played back as F2 to F10 would play it (with the quick-key list
// opened in between), a new record is made and saved, and the saved file must
// read back as the table the reader holds.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/os_file.h"
#include "fuzz/fuzz_support.h"
#include "quickkeys/quick_key_reader.h"
#include "quickkeys/quick_key_table.h"
#include "ui/screen.h"

using namespace tolvar;

namespace {

// The keys read from the reader: more than the typed keys and the records
// they play, fewer than the display's closing keys, so that the recording
// after them still gets its keys.
constexpr int kMaxKeysRead = 120;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::MemoryFileSystem files;
  files.addFile(kMainQuickKeyFile, std::string_view(reinterpret_cast<const char*>(data), size));
  const ScopedFileSystem scoped(files);

  QuickKeyTable table;
  (void)table.load(kMainQuickKeyFile);
  for (int k = 0; k < kQuickKeyRecords; ++k)
    if (table.record(k).count > kQuickKeyMaxKeys)
      fuzz::reportFault("a record holds more keys than it has slots");

  std::vector<Key> typed;
  for (int n = 2; n <= kQuickKeyRecords; ++n) {
    typed.push_back(functionKey(n));
    typed.push_back(makeKey(0x1E, 'a'));
  }
  typed.push_back(kKeyAltEquals);
  typed.push_back(kKeyEsc);
  fuzz::KeyFeedDisplay display(typed, {kKeyEsc});
  const fuzz::ToolkitScope toolkit(display);
  // After the toolkit's reset, which forgets the termination fallback.
  const fuzz::FatalTrap trap;
  initScreen();
  try {
    QuickKeyReader reader(kMainQuickKeyFile);
    for (int i = 0; i < kMaxKeysRead; ++i) {
      (void)reader.keyWaiting();
      (void)reader.nextKey();
    }
    reader.startRecording(3);
    pushKey(makeKey(0x30, 'b'));
    pushKey(kKeyAltEquals);
    (void)reader.nextKey();
    (void)reader.nextKey();
    reader.saveQuickKeys();
    QuickKeyTable saved;
    if (saved.load(kMainQuickKeyFile) != static_cast<std::size_t>(kQuickKeyFileSize) ||
        saved.toBytes() != reader.table().toBytes())
      fuzz::reportFault("the saved quick keys do not read back as the table");
  } catch (const fuzz::ProgramEnded&) {
  }
  return 0;
}
