// The command-line search of tolvar-index: `tolvar-index search ...`.
#pragma once

namespace tolvar {

// Runs the search command; argv[0] is "search". Returns the exit status.
int runSearchCommand(int argc, char** argv);

}  // namespace tolvar
