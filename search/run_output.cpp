// Output runs over the four output scopes.
#include "search/run_output.h"

#include <algorithm>
#include <optional>

#include "core/navigation.h"
#include "core/notice.h"
#include "search/hook_status.h"

namespace tolvar {

void TimedDelay::faster() { milliseconds = std::max(0, milliseconds - kFasterStepMs); }

void TimedDelay::slower() {
  if (milliseconds <= kMaxDelayMs - kSlowerStepMs) milliseconds += kSlowerStepMs;
}

namespace {

// For the length of a run: every message goes to the notice that was
// installed before it, once the channel has handed on what it holds, so
// that while the user reads the message (and the program waits for a key)
// the file or the spooler has every line written so far.
class FlushingNotice : public Notice {
 public:
  explicit FlushingNotice(OutputChannel& channel) : channel_(channel), shown_(notice()), scoped_(*this) {}
  FlushingNotice(const FlushingNotice&) = delete;
  FlushingNotice& operator=(const FlushingNotice&) = delete;
  void message(std::string_view text) override {
    // A failed flush ends the run at its next write; the channel reports it.
    (void)channel_.flush();
    shown_.message(text);
  }
  void progressOpen(std::string_view caption) override { shown_.progressOpen(caption); }
  void progressSet(int percent) override { shown_.progressSet(percent); }
  void progressClose() override { shown_.progressClose(); }

 private:
  OutputChannel& channel_;
  Notice& shown_;
  ScopedNotice scoped_;  // installs this notice; last, so that shown_ is the one before
};

}  // namespace

bool OutputRunHooks::showTimed(Pacing, const std::function<WriteResult()>& showCurrent) {
  return showCurrent() == WriteResult::ok;
}

void runOutput(OutputRun& run, OutputChannel& channel, Pacing pacing) {
  // The run ends with the current verse on the last verse it wrote; when it
  // wrote none, the current verse stays where it was.
  const VerseRef before = run.currentVerse;
  std::optional<VerseRef> lastWritten;
  const std::function<WriteResult()> showCurrent = [&] {
    const Highlighting highlighting = highlightingFor(run.output, run.currentWord, run.lists);
    const WriteResult written =
        showCurrentVerse(run.currentVerse, channel, run.output, run.search.text, highlighting);
    if (written == WriteResult::ok) lastWritten = run.currentVerse;
    return written;
  };
  const FlushingNotice flushing(channel);
  const HookStatus status(run.hooks, "Cease Slower Faster Quit");
  switch (run.output.scope) {
    case OutputScope::context:
      run.currentVerse = run.search.frontMark;
      while (!less(run.search.backMark, run.currentVerse)) {
        if (!run.hooks.showTimed(pacing, showCurrent)) break;
        const VerseRef shown = run.currentVerse;
        ++run.currentVerse.verse;
        if (settle(run.currentVerse, run.search.text, nullptr)) break;
        // A chapter of 255 verses wraps the verse number to 0, which
        // settles backwards: stop rather than go round again.
        if (!less(shown, run.currentVerse)) break;
      }
      break;
    case OutputScope::oneVerse:
      // A single verse: no later verse for a failure to stop.
      (void)showCurrent();
      break;
    case OutputScope::selected:
      startSearch(run.lists, run.search);
      if (!run.lists.generators.notEmpty()) {
        notice().message("No active search chain");
        break;
      }
      // A shortage at the start was reported; the run has nothing to write.
      if (run.lists.shortOfMemory) break;
      while (findNextMatch(run.lists, run.search, run.currentVerse))
        if (!run.hooks.showTimed(pacing, showCurrent)) break;
      break;
    case OutputScope::note: {
      std::string text;
      // The line end is the run's last write: a failure has nothing left to stop.
      if (run.hooks.noteText(text) && channel.writeText(text) == WriteResult::ok) (void)channel.newLine();
      break;
    }
  }
  // Whatever ended the run (its end, a stop, a failure), the channel hands
  // on what it holds; a failure is the channel's to report.
  (void)channel.flush();
  run.currentVerse = lastWritten.value_or(before);
}

}  // namespace tolvar
