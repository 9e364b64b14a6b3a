// The monotonic clock and the installed clock of the toolkit.
#include "ui/clock.h"

#include <time.h>

namespace tolvar {

namespace {

class MonotonicClock : public Clock {
 public:
  std::int64_t nowMs() override {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
  }
};

MonotonicClock& monotonicClock() {
  static MonotonicClock clock;
  return clock;
}

// A null pointer means no clock is installed, and currentClock then falls back to the monotonic
// one. The reference returned lets setClock assign straight to the stored pointer.
Clock*& installed() {
  static Clock* clock = nullptr;
  return clock;
}

}  // namespace

Clock& currentClock() {
  Clock* clock = installed();
  return clock != nullptr ? *clock : monotonicClock();
}

void setClock(Clock* clock) { installed() = clock; }

// previous_ is read before setClock overwrites the pointer; nested scopes therefore unwind
// correctly in reverse order.
InstalledClock::InstalledClock(Clock& clock) : previous_(installed()) { setClock(&clock); }

InstalledClock::~InstalledClock() { setClock(previous_); }

}  // namespace tolvar
