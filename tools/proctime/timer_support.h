// What the two whole-program timers, proctime and proctime-pty, share: the
// lookup of a command's program and the median of the times measured.
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "core/program_path.h"

namespace tolvar::timer {

// The PATH searched when PATH is not set.
constexpr std::string_view kPathWhenUnset = "/usr/bin:/bin";

// The program of a command as it is started: a name with a '/' as it is,
// else the executable of that name in PATH. "" after
// "<tool>: <name>: no such program in PATH" on standard error.
inline std::string resolveProgram(const std::string& name, const char* tool) {
  if (name.find('/') != std::string::npos) return name;
  std::string program = findOnPath(name, kPathWhenUnset);
  if (program.empty()) std::fprintf(stderr, "%s: %s: no such program in PATH\n", tool, name.c_str());
  return program;
}

// The median of the times (the mean of the middle two for an even count);
// times must not be empty.
inline double median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  const std::size_t n = times.size();
  return n % 2 == 1 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
}

}  // namespace tolvar::timer
