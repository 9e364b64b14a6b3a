// The command-line search of tolvar-index: `tolvar-index search ...`.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace tolvar {

// Runs the search command; argv[0] is "search". Returns the exit status.
int runSearchCommand(int argc, char** argv);

// The bytes gathered before they are written to standard output.
constexpr std::size_t kResultChunk = 1 << 16;

// The search's standard output: text is gathered and written with fwrite
// in pieces of kResultChunk bytes; every fwrite and the final fflush are
// checked (with the stream's error flag), and once one has failed nothing
// more is written.
class ResultOutput {
 public:
  explicit ResultOutput(std::FILE* stream) : stream_(stream) {}
  ResultOutput(const ResultOutput&) = delete;
  ResultOutput& operator=(const ResultOutput&) = delete;
  // Adds text; false once any write has failed.
  bool add(std::string_view text);
  // Writes what is gathered and flushes the stream; false if this or any
  // earlier write failed. The stream stays open.
  bool finish();

 private:
  bool writeGathered();

  std::FILE* stream_;
  std::string gathered_;
  bool failed_ = false;
};

// Appends text for a terminal: the control bytes (below 0x20, and 0x7F) and
// the bytes above 0x7F, which a data set that the builder made never has in
// its verses, are shown as `cat -v` shows them: 0x1B as "^[", 0x7F as "^?",
// 0x80 to 0xFF as "M-" and the form of the byte less 0x80 ("M-^[" for 0x9B,
// "M-A" for 0xC1). So a damaged or hostile data set cannot send escape
// sequences to the user's terminal. Other bytes are kept.
void appendForTerminal(std::string_view text, std::string& out);

}  // namespace tolvar
