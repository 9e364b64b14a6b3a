// Key codes of typed characters, the key queue, getKey/peekKey, the
// termination request and the plain keyboard key source.
#include "ui/keys.h"

#include <signal.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <utility>

#include "ui/display.h"
#include "ui/screen.h"

namespace tolvar {

namespace {

std::deque<Key>& queue() {
  static std::deque<Key> q;
  return q;
}

// Written by signal handlers: only these two stores happen there.
volatile std::sig_atomic_t gTerminationRequested = 0;
volatile std::sig_atomic_t gTerminationSignal = 0;
// Read and written outside signal handlers only.
int gAnswersAfterTermination = 0;

std::function<void()>& terminationFallback() {
  static std::function<void()> fallback;
  return fallback;
}

// The answer of getKey and peekKey once termination is requested; counts it
// and calls the fallback when a loop keeps asking.
Key answerAfterTermination() {
  if (++gAnswersAfterTermination >= kMaxKeysAfterTermination) {
    gAnswersAfterTermination = 0;
    // A copy, so that a fallback that replaces itself stays alive while it runs.
    std::function<void()> fallback = terminationFallback();
    if (fallback) fallback();
  }
  return kKeyEsc;
}

}  // namespace

void requestTermination(int signal) {
  if (gTerminationRequested) return;
  gTerminationSignal = signal;
  gTerminationRequested = 1;
}

bool terminationRequested() { return gTerminationRequested != 0; }
int terminationSignal() { return gTerminationRequested ? static_cast<int>(gTerminationSignal) : 0; }

void setTerminationFallback(std::function<void()> fallback) { terminationFallback() = std::move(fallback); }

void resetTermination() {
  gTerminationRequested = 0;
  gTerminationSignal = 0;
  gAnswersAfterTermination = 0;
  terminationFallback() = nullptr;
}

Key keyFromCharacter(std::uint8_t character) {
  switch (character) {
    case 0x00:
      return 0x0300;
    case 0x08:
      return kKeyBackspace;
    case 0x09:
      return kKeyTab;
    case 0x0A:
      return kKeyCtrlEnter;
    case 0x0D:
      return kKeyEnter;
    case 0x1B:
      return kKeyEsc;
    case 0x1C:
      return 0x2B1C;
    case 0x1D:
      return 0x1B1D;
    case 0x1E:
      return 0x071E;
    case 0x1F:
      return 0x0C1F;
    case 0x7F:
      return 0x0E7F;
    default:
      break;
  }
  if (character < 0x20) return ctrlKey(static_cast<char>('a' + character - 1));
  if (character > 0x7F) return character;
  return makeKey(scanCodeOf(character), character);
}

Key ctrlKey(char letter) {
  char lower = (letter >= 'A' && letter <= 'Z') ? static_cast<char>(letter - 'A' + 'a') : letter;
  if (lower < 'a' || lower > 'z') return 0;
  return makeKey(scanCodeOf(static_cast<std::uint8_t>(lower)), static_cast<std::uint8_t>(lower - 'a' + 1));
}

Key altKey(std::uint8_t character) {
  if (character == ' ') return kKeySpace;
  std::uint8_t scan = scanCodeOf(character);
  if (scan == 0) return 0;
  // The top row's digits, "-" and "=" have Alt codes of their own.
  if (scan >= 0x02 && scan <= 0x0D) return makeKey(static_cast<std::uint8_t>(0x78 + scan - 0x02), 0);
  return makeKey(scan, 0);
}

void pushKey(Key key) { queue().push_back(key); }
void clearKeys() { queue().clear(); }
int queuedKeyCount() { return static_cast<int>(queue().size()); }

Key getKey() {
  for (;;) {
    // Checked on every round: the request comes while the display waits.
    if (terminationRequested()) return answerAfterTermination();
    refreshScreen();
    if (!queue().empty()) {
      Key key = queue().front();
      queue().pop_front();
      return key;
    }
    currentDisplay().waitForInput(-1);
  }
}

Key peekKey() {
  if (terminationRequested()) return answerAfterTermination();
  refreshScreen();
  if (queue().empty()) currentDisplay().waitForInput(0);
  if (terminationRequested()) return answerAfterTermination();
  return queue().empty() ? 0 : queue().front();
}

Key KeyboardSource::nextKey() { return getKey(); }
Key KeyboardSource::keyWaiting() { return peekKey(); }

KeySource& keyboard() {
  static KeyboardSource source;
  return source;
}

void endBySignal(int signal) {
  // A core limit of 1 byte is below the smallest core there is, so none is
  // written to a file; the kernel also takes that value, unlike 0, as "no
  // core" for a core_pattern that pipes cores to a crash handler. Where the
  // hard limit is 0, 0 it is.
  rlimit core;
  if (getrlimit(RLIMIT_CORE, &core) == 0) {
    core.rlim_cur = core.rlim_max < 1 ? core.rlim_max : 1;
    setrlimit(RLIMIT_CORE, &core);
  }
  struct sigaction defaultAction;
  std::memset(&defaultAction, 0, sizeof defaultAction);
  defaultAction.sa_handler = SIG_DFL;
  sigemptyset(&defaultAction.sa_mask);
  sigaction(signal, &defaultAction, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
  // The default action of the termination signals ends the process; this is
  // the shells' code for that end, should it not.
  std::_Exit(kSignalExitBase + signal);
}

}  // namespace tolvar
