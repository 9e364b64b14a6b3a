// Fuzzes the help file reader and viewer (help/help_file.h): the input is
// marnoth.hlp. Its table is read as at start-up, every topic is looked up by
// name and laid out, and the viewer is run over a few topics with the keys a
// user would press to move through the list.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/os_file.h"
#include "fuzz/fuzz_support.h"
#include "help/help_file.h"
#include "ui/screen.h"

using namespace tolvar;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::MemoryFileSystem files;
  files.addFile(kHelpFileName, std::string_view(reinterpret_cast<const char*>(data), size));
  const ScopedFileSystem scoped(files);
  const std::vector<Key> browse = {kKeyDown,  kKeyEnter, kKeyDown, kKeyDown,  kKeyEnter, kKeyEnd,
                                   kKeyEnter, kKeyHome,  kKeyPgDn, kKeyEnter, kKeyUp,    kKeyEnter};
  fuzz::KeyFeedDisplay display(browse, {kKeyEsc});
  const fuzz::ToolkitScope toolkit(display);
  // After the toolkit's reset, which forgets the termination fallback.
  const fuzz::FatalTrap trap;
  initScreen();
  HelpFile help;
  if (!help.openHelp(kHelpFileName)) return 0;
  for (int i = -1; i <= help.topicCount(); ++i) {
    if (i >= 0 && i < help.topicCount()) {
      const std::string name = help.topic(i).name;
      if (help.findTopic(name) == nullptr) fuzz::reportFault("a topic of the table is not found by its name");
    }
    const std::vector<std::string> lines = help.layoutTopic(i);
    for (const std::string& line : lines)
      if (static_cast<int>(line.size()) > help.textWidth()) fuzz::reportFault("a laid-out line is too wide");
  }
  help.showHelp(nullptr, keyboard());
  return 0;
}
