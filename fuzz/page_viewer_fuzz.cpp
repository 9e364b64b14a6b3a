// Fuzzes the page viewer of the installer (installer/page_viewer.h, the
// tolvar-view program): the input is the manual, gorlith.doc, read from the
// process's own folder as the viewer reads it, laid out and paged through
// with every key the viewer knows. At each page shown its status line must
// count the file's lines as they are counted here (LF, CR LF and a lone CR
// each end one, a first byte order mark is no text), show lines in order
// and no more than a page of them, and be at the last line after End and
// at the first after Home.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "installer/page_viewer.h"
#include "ui/screen.h"

using namespace tolvar;

namespace {

constexpr char kManual[] = "gorlith.doc";

// The lines of a text as the viewer's format counts them.
long lineCount(std::string_view text) {
  std::size_t at = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  long lines = 0;
  while (at < text.size()) {
    ++lines;
    while (at < text.size() && text[at] != '\n' && text[at] != '\r') ++at;
    if (at < text.size()) at += text.compare(at, 2, "\r\n") == 0 ? 2 : 1;
  }
  return lines;
}

// Reads a number at text[at], moving at past it; -1 without a digit.
long numberAt(std::string_view text, std::size_t& at) {
  long value = -1;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
    value = (value < 0 ? 0 : value * 10) + (text[at++] - '0');
    if (value > 1L << 40) return -1;
  }
  return value;
}

// A display that hands the viewer its keys and checks each page's status line.
class CheckingDisplay : public fuzz::KeyFeedDisplay {
 public:
  CheckingDisplay(std::vector<Key> keys, long lines)
      : fuzz::KeyFeedDisplay(keys, {kKeyEsc}), keys_(std::move(keys)), lines_(lines) {}

  void present(const Cell* cells, const CursorState&) override {
    std::string status;
    for (int column = 0; column < kScreenColumns; ++column)
      status += static_cast<char>(cellCharacter(cells[kStatusRow * kScreenColumns + column]));
    if (status.compare(0, sizeof kManual, std::string(kManual) + " ") != 0) return;
    const std::string_view shown = std::string_view(status).substr(sizeof kManual);
    if (lines_ == 0) {
      if (shown.substr(0, 5) != "empty") fuzz::reportFault("an empty file is not shown as empty");
      return;
    }
    if (shown.substr(0, 5) != "Line ") fuzz::reportFault("the status line shows no lines");
    std::size_t at = 5;
    const long first = numberAt(shown, at);
    if (at >= shown.size() || shown[at++] != '-') fuzz::reportFault("the status line has no range of lines");
    const long last = numberAt(shown, at);
    if (shown.substr(at, 4) != " of ") fuzz::reportFault("the status line has no count of lines");
    at += 4;
    const long count = numberAt(shown, at);
    if (count != lines_) fuzz::reportFault("the status line counts other lines than the file has");
    if (first < 1 || first > last || last > count) fuzz::reportFault("the lines shown are out of order");
    if (last - first >= kViewerPageRows) fuzz::reportFault("more lines are shown than a page holds");
    const std::size_t handed = keysHandedOut();
    const Key key = handed > 0 && handed <= keys_.size() ? keys_[handed - 1] : 0;
    if ((key == kKeyEnd || key == keyFromCharacter('G')) && last != count)
      fuzz::reportFault("End does not show the last line");
    if ((key == kKeyHome || key == keyFromCharacter('g')) && first != 1)
      fuzz::reportFault("Home does not show the first line");
  }

 private:
  std::vector<Key> keys_;
  long lines_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)fuzz::processFolder();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  fuzz::writeRealFile(kManual, text);
  const std::vector<Key> keys = {kKeyPgDn,
                                 keyFromCharacter(' '),
                                 kKeyEnd,
                                 kKeyUp,
                                 kKeyPgUp,
                                 keyFromCharacter('b'),
                                 kKeyDown,
                                 kKeyEnter,
                                 keyFromCharacter('G'),
                                 kKeyDown,
                                 kKeyHome,
                                 kKeyUp,
                                 keyFromCharacter('x'),
                                 kKeyPgDn,
                                 keyFromCharacter('g'),
                                 keyFromCharacter('q')};
  CheckingDisplay display(keys, lineCount(text));
  const fuzz::ToolkitScope toolkit(display);
  const fuzz::FatalTrap trap;
  initScreen();
  try {
    if (viewFile(kManual, keyboard()) != kViewerLeft) fuzz::reportFault("a readable manual is not shown");
  } catch (const fuzz::ProgramEnded&) {
    fuzz::reportFault("the viewer ends the program");
  }
  if (display.keysHandedOut() != keys.size()) fuzz::reportFault("the viewer leaves before q");
  return 0;
}
