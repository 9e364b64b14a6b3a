// The Output menu and the runs it starts: which verses (Context, One_Verse,
// Selected, Note), in which format, to which destination (the screen, the
// printer, a disk file, the editor, a note); the timed display of each verse
// with its keys; the memory report.
#include <cstdint>
#include <cstring>

#include "core/notice.h"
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
constexpr char kOpenAFileFirst[] = "Open a file with Editor first";

}  // namespace

void Shell::outputMenu() {
  // The menu's own line goes before the destination's comes.
  {
    const StatusScope menuLine(kScopeMenuLine);
    switch (scanCode(mainKeys.nextKey())) {
      case scanCodeOf('h'):
      case kScanF1:
        showHelp(kOutputHelp);
        return;
      case scanCodeOf('f'): {
        // Both lines go on return: the Format line, then the menu's own.
        const StatusScope formatLine(kFormatMenuLine);
        switch (scanCode(mainKeys.nextKey())) {
          case scanCodeOf('c'):
            output.layout = Layout::condensed;
            break;
          case scanCodeOf('e'):
            output.layout = Layout::expanded;
            break;
          case scanCodeOf('h'):
            output.toggleHighlights();
            break;
          default:
            break;
        }
        return;
      }
      case scanCodeOf('c'):
        output.scope = OutputScope::context;
        break;
      case scanCodeOf('o'):
        output.scope = OutputScope::oneVerse;
        break;
      case scanCodeOf('s'):
        output.scope = OutputScope::selected;
        break;
      case scanCodeOf('n'):
        output.scope = OutputScope::note;
        break;
      default:
        return;
    }
  }

  const StatusScope destinationLine(kDestinationMenuLine);
  switch (scanCode(mainKeys.nextKey())) {
    case scanCodeOf('s'):
      runOutput(display.screenChannel(), Pacing::timed);
      break;
    case scanCodeOf('p'): {
      // While the spooler takes nothing, the typed keys are read as between
      // the verses of a run: Esc or Q stops the output.
      const StopPoll stopTyped = [this] {
        while (mainKeys.keyWaiting() != kKeyNone) {
          const auto scan = scanCode(mainKeys.nextKey());
          if (scan == kScanEsc || scan == scanCodeOf('q')) return true;
        }
        return false;
      };
      // Without a spooler (the channel has said so) nothing is run.
      FileChannel printer{FileChannel::Printer{}, stopTyped};
      if (printer.hasHandle()) runOutput(printer, Pacing::atOnce);
      printer.finish();  // waits for the spooler and reports its failure
      break;
    }
    case scanCodeOf('d'): {
      char name[kFileNameBufferSize] = {};
      std::strncpy(name, kOutputFileDefault, sizeof name - 1);
      // A cancelled dialog runs nothing: no output, the current verse stays.
      if (askFileName(mainKeys, kOutputFileCaption, kOutputExtension, name)) {
        FileChannel file{std::string(name)};
        runOutput(file, Pacing::atOnce);
        file.finish();  // closes the file and reports a failed write or close
      }
      break;
    }
    case scanCodeOf('e'): {
      // Until a file has been opened in the editor there is no text to put
      // the verses in: nothing is run, and the current verse stays.
      if (!fileEditor || !fileEditor->textLoaded()) {
        messageBox(kOpenAFileFirst);
        break;
      }
      EditorInput input{fileEditor.get()};
      EditorChannel editor{input};
      runOutput(editor, Pacing::atOnce);
      break;
    }
    case scanCodeOf('n'): {
      // A note cannot receive its own text, nor anything while none is open.
      TextEditor* note = noteEditor();
      if (output.scope == OutputScope::note || note == nullptr) {
        messageBox("Note unable to receive data");
        break;
      }
      EditorInput input{note};
      EditorChannel channel{input};
      runOutput(channel, Pacing::atOnce);
      // The note on the screen shows what it received.
      if (display.mode() == DisplayMode::data) note->run(EditorMode::display);
      break;
    }
    default:
      break;
  }
}

namespace {

// A run's view of the shell: the timed display and the status line.
class ShellRunHooks : public OutputRunHooks {
 public:
  explicit ShellRunHooks(Shell& shell) : shell_(shell) {}
  bool showTimed(Pacing pacing, const std::function<WriteResult()>& showCurrent) override {
    return shell_.showTimed(pacing, showCurrent);
  }
  void pushStatus(std::string_view text) override { tolvar::pushStatus(text); }
  void popStatus() override { tolvar::popStatus(); }
  // The open note's text, its pending edits stored first.
  bool noteText(std::string& text) override {
    if (!shell_.userDatabase) return false;
    const char* note = shell_.userDatabase->noteText();
    if (note == nullptr) return false;
    text = note;
    return true;
  }

 private:
  Shell& shell_;
};

}  // namespace

bool Shell::showTimed(Pacing pacing, const std::function<WriteResult()>& showCurrent) {
  if (pacing == Pacing::timed) delayMs(delay.milliseconds);
  const bool written = showCurrent() == WriteResult::ok;
  while (mainKeys.keyWaiting() != kKeyNone) {
    switch (scanCode(mainKeys.nextKey())) {
      case kScanEsc:
      case scanCodeOf('q'):
        return false;
      case scanCodeOf('f'):
        delay.faster();
        break;
      case scanCodeOf('s'):
        delay.slower();
        break;
      case scanCodeOf('c'):
        // Through the notice: the run flushes its channel before the wait.
        notice().message("Waiting");
        break;
      default:
        break;
    }
  }
  return written;
}

void Shell::runOutput(OutputChannel& channel, Pacing pacing) {
  ShellRunHooks hooks(*this);
  OutputRun run{searchContext(), lists, output, currentVerse, currentWord, hooks};
  const VerseRef before = currentVerse;
  tolvar::runOutput(run, channel, pacing);
  // A run to the printer, a file or an editor moves the current verse too:
  // the verse window shows where it went.
  if (&channel != &display.screenChannel() && currentVerse != before) display.present(currentVerse);
}

}  // namespace tolvar
