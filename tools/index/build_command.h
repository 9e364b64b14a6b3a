// The build command of tolvar-index: `tolvar-index build INPUT DIR` makes the
// data set in DIR from a verse text, reporting on standard error.
#pragma once

#include <string>

namespace tolvar {

// The exit status of a build that failed (the data folder is then as it was).
constexpr int kBuildFailed = 1;

// Builds the data set in dir from the verse lines of the file input ("-" for
// standard input), read through the file-system layer, as buildIndex does.
// On failure, "tolvar-index: <input>: <message>" goes to standard error and
// kBuildFailed is returned; on success 0, after a warning line for what
// failed once the new set was in place. Returns the exit status.
int runBuildCommand(const std::string& input, const std::string& dir);

}  // namespace tolvar
