// Keeping text that could not be saved where it belongs: a copy written to a
// new file of its own, under the first free name of a numbered series, so
// that the user can take it from there once the program has ended.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace tolvar {

// The most names of a series tried before a copy is given up.
constexpr int kMaxRescueNumber = 999;

// Writes bytes to the first of nameFor(1), nameFor(2), ... nameFor(
// kMaxRescueNumber) that is free, creating it exclusively: never over a file
// that is there, never through a symbolic link (a name taken by either is
// passed over for the next). The file is synced and closed. Returns the path
// written, or an empty string when no copy could be made: any failure other
// than a taken name ends the series, and a partial copy is removed.
std::string writeRescueFile(const std::function<std::string(int)>& nameFor, std::string_view bytes);

}  // namespace tolvar
