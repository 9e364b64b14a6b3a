// The command-line search of tolvar-index: `tolvar-index search ...`, and
// the batch form's loop, which tests run in their own process.
#pragma once

#include <cstddef>
#include <cstdio>

#include "core/os_file.h"
#include "tools/index/command_support.h"

namespace tolvar {

// The bytes of a pattern that the batch form's messages show ("..." marks
// the rest).
constexpr std::size_t kPatternShownInMessages = 64;

// Runs the search command; argv[0] is "search". Returns the exit status.
int runSearchCommand(int argc, char** argv);

// The batch form (search_command.cpp has its rules): reads one pattern a line
// from input (through the installed file system) until its end and answers
// each with a block written to out through a ResultOutput, which is flushed
// before each read of input. data stays open, with the occurrence lists the
// searches loaded, from one pattern to the next. out is not closed. Returns
// the exit status: 2 when a pattern had an error, input could not be read or
// a write failed ("cannot write the results"), else 0 when a pattern
// matched, else 1.
int answerPatterns(CommandDataSet& data, bool countOnly, FileHandle input, std::FILE* out);

}  // namespace tolvar
