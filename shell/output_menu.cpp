// The Output menu and the runs it starts: which verses (Context, One_Verse,
// Selected, Note), in which format, to which destination (the screen, the
// printer, a disk file, the editor, a note); the timed display of each verse
// with its keys; the memory report.
#include <cstdint>
#include <cstring>

#include "shell/shell.h"
#include "ui/dialogs.h"
#include "ui/screen.h"
#include "ui/status_line.h"

namespace tolvar {

namespace {

constexpr char kScopeMenuLine[] = "Context One_Verse Selected Note Format Help";
constexpr char kFormatMenuLine[] = "Condensed Expanded Highlights";
constexpr char kDestinationMenuLine[] = "Screen Printer Diskfile Editor Note";
constexpr char kOutputHelp[] = "Output of verses";
constexpr char kOutputFileCaption[] = "Output file";
constexpr char kOutputFileDefault[] = "tolvar";
constexpr char kOutputExtension[] = ".out";

// The largest delay in milliseconds (a 16-bit number).
constexpr int kMaxDelay = INT16_MAX;

constexpr std::uint8_t kScanQ = 16, kScanE = 18, kScanO = 24, kScanP = 25, kScanS = 31,
                       kScanD = 32, kScanF = 33, kScanH = 35, kScanC = 46, kScanN = 49;

}  // namespace

void Shell::outputMenu() {
  setStatus(kScopeMenuLine);
  switch (scanCode(mainKeys.nextKey())) {
    case kScanH:
    case kScanF1:
      showHelp(kOutputHelp);
      setStatus(nullptr);
      return;
    case kScanF:
      setStatus(kFormatMenuLine);
      switch (scanCode(mainKeys.nextKey())) {
        case kScanC: output.layout = Layout::condensed; break;
        case kScanE: output.layout = Layout::expanded; break;
        case kScanH: output.toggleHighlights(); break;
        default: break;
      }
      setStatus(nullptr);
      setStatus(nullptr);
      return;
    case kScanC: output.scope = OutputScope::context; break;
    case kScanO: output.scope = OutputScope::oneVerse; break;
    case kScanS: output.scope = OutputScope::selected; break;
    case kScanN: output.scope = OutputScope::note; break;
    default:
      setStatus(nullptr);
      return;
  }
  setStatus(nullptr);

  setStatus(kDestinationMenuLine);
  switch (scanCode(mainKeys.nextKey())) {
    case kScanS:
      runOutput(display.screenChannel(), true);
      break;
    case kScanP: {
      FileChannel printer{FileChannel::Printer{}};
      runOutput(printer, false);
      break;
    }
    case kScanD: {
      char name[kFileNameBufferSize] = {};
      std::strncpy(name, kOutputFileDefault, sizeof name - 1);
      // A cancelled dialog still runs: every write of the channel without a
      // file fails, so nothing is written.
      if (askFileName(mainKeys, kOutputFileCaption, kOutputExtension, name)) {
        FileChannel file{std::string(name)};
        runOutput(file, false);
      } else {
        FileChannel none;
        runOutput(none, false);
      }
      break;
    }
    case kScanE: {
      EditorChannel editor{fileEditor};
      runOutput(editor, false);
      break;
    }
    case kScanN:
      // There is no note editor until the notes database exists.
      messageBox("Note unable to receive data");
      break;
    default:
      break;
  }
  setStatus(nullptr);
}

namespace {

// A run's view of the shell: the timed display and the status line.
class ShellRunHooks : public OutputRunHooks {
 public:
  explicit ShellRunHooks(Shell& shell) : shell_(shell) {}
  bool showTimed(bool wait, const std::function<bool()>& showCurrent) override {
    return shell_.showTimed(wait, showCurrent);
  }
  void pushStatus(std::string_view text) override { setStatus(std::string(text).c_str()); }
  void popStatus() override { setStatus(nullptr); }

 private:
  Shell& shell_;
};

}  // namespace

bool Shell::showTimed(bool wait, const std::function<bool()>& showCurrent) {
  if (wait) delayMs(delay.milliseconds);
  const bool written = showCurrent();
  while (mainKeys.keyWaiting() != kKeyNone) {
    switch (scanCode(mainKeys.nextKey())) {
      case kScanEsc:
      case kScanQ:
        return false;
      case kScanF:
        delay.faster();
        break;
      case kScanS:
        // The delay is a 16-bit number of milliseconds: Slower stops at its top.
        if (delay.milliseconds <= kMaxDelay - kSlowerStepMs) delay.slower();
        break;
      case kScanC:
        messageBox("Waiting");
        break;
      default:
        break;
    }
  }
  return written;
}

void Shell::runOutput(OutputChannel& channel, bool wait) {
  ShellRunHooks hooks(*this);
  OutputRun run{searchContext(), lists, output, currentVerse, currentWord, hooks};
  tolvar::runOutput(run, channel, wait);
}

}  // namespace tolvar
