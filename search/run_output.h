// Output of a range of verses through a channel: the Context scope (from the
// front mark to the back mark), One_Verse (the current verse), Selected (the
// matches of the combined search) and Note (the open note's text). Each verse
// of a run goes through a hook, so that the screen can show it with a delay
// and react to keys between verses.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/scripture_text.h"
#include "core/verse_ref.h"
#include "core/word_table.h"
#include "search/output_channel.h"
#include "search/search_lists.h"
#include "search/verse_output.h"

namespace tolvar {

constexpr int kInitialDelayMs = 500;
constexpr int kFasterStepMs = 50;
constexpr int kSlowerStepMs = 100;
// The delay is a 16-bit number of milliseconds: Slower stops at its top.
constexpr int kMaxDelayMs = 32767;

// Whether a run pauses before each verse.
enum class Pacing {
  atOnce,  // every verse as soon as the one before it is written
  timed,   // each verse after the delay (a run on the screen)
};

// The delay before each verse of a run on the screen, kept for the whole run.
struct TimedDelay {
  int milliseconds = kInitialDelayMs;
  // F: 50 ms less, not below 0.
  void faster();
  // S: 100 ms more, unless that would pass kMaxDelayMs.
  void slower();
};

// What a run asks of the user interface. The defaults suit a run without a
// screen: every verse is shown at once, no keys are read, there is no note.
// A hook that waits for the user (a pause, a question) shows its message
// through the notice: during a run every message is shown only after the
// channel has been flushed.
class OutputRunHooks {
 public:
  virtual ~OutputRunHooks() = default;
  // Shows the current verse once (showTimed). showCurrent writes it to the
  // run's channel. Returns false to stop the run (the user quit, or the
  // output failed). The shell's version waits for the delay when the run is
  // timed and handles the keys typed meanwhile; the default goes on while
  // showCurrent() succeeds.
  virtual bool showTimed(Pacing pacing, const std::function<WriteResult()>& showCurrent);
  // Around the whole run: "Cease Slower Faster Quit".
  virtual void pushStatus(std::string_view) {}
  virtual void popStatus() {}
  // The open note's text for the Note scope; false when there is none.
  virtual bool noteText(std::string&) { return false; }
};

// What a run works on; every member belongs to the caller.
struct OutputRun {
  SearchContext search;
  SearchLists& lists;
  OutputSettings& output;
  VerseRef& currentVerse;
  const WordRecord* currentWord;
  OutputRunHooks& hooks;
};

// Outputs the verses of the output scope through the channel, paced as
// asked (timed: a pause before each verse, on the screen). Context: every verse from the front
// mark to the back mark is shown, the current verse following. One_Verse:
// the current verse once. Selected: the matches of the combined search, not
// recorded in any history; "No active search chain" without generators; a
// list that cannot be loaded ends the run (the shortage was reported). Note: the note's text as one piece
// and a line end. A failed write or a false from showTimed ends the run. While the run goes on, every
// message of the notice (the run's own, those of the layers below, the hooks') is shown after the
// channel's flush, and the run's end, however it comes, flushes it too; a failed flush is the
// channel's to report. Afterwards the current verse is the last verse the run wrote, or where it was
// before the run when it wrote none.
void runOutput(OutputRun& run, OutputChannel& channel, Pacing pacing);

}  // namespace tolvar
