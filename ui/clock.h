// The toolkit's clock: the milliseconds by which the toolkit paces what it
// draws on its own while work goes on (the progress meter). It is the
// system's monotonic clock unless another is installed; headless tests
// install one that they move by hand.
#pragma once

#include <cstdint>

namespace tolvar {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since a fixed moment of the clock's choosing; never less
  // than a value returned before.
  virtual std::int64_t nowMs() = 0;
};

// The clock in use: the installed one, else the monotonic clock.
Clock& currentClock();

// Installs clock (not owned; it must outlive its use); nullptr restores the
// monotonic clock.
void setClock(Clock* clock);

// While it lives, `clock` is the one in use; its end restores the clock
// that was in use before, however the scope is left.
class InstalledClock {
 public:
  explicit InstalledClock(Clock& clock);
  ~InstalledClock();
  InstalledClock(const InstalledClock&) = delete;
  InstalledClock& operator=(const InstalledClock&) = delete;

 private:
  Clock* previous_;
};

}  // namespace tolvar
