// A clock for headless tests: it stands still until the test moves it, and
// is the toolkit's clock (ui/clock.h) for as long as it lives.
#pragma once

#include <cstdint>

#include "ui/clock.h"

namespace tolvar::test {

class ManualClock : public Clock {
 public:
  // Installs the clock, at 0 ms.
  ManualClock() : installed_(*this) {}
  std::int64_t nowMs() override { return now_; }
  // Moves the clock on by ms milliseconds.
  void advance(std::int64_t ms) { now_ += ms; }

 private:
  std::int64_t now_ = 0;
  InstalledClock installed_;
};

}  // namespace tolvar::test
