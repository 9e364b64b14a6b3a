// Reads the builder's input one line at a time through the installed file
// system, with a limit on the length of a line, so that an input without
// line ends (a huge line, /dev/zero) cannot use up the memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/os_file.h"

namespace tolvar {

// The longest line taken, line feed not counted (a verse needs at most a few
// thousand bytes).
constexpr std::size_t kMaxInputLine = 64 * 1024;
// The bytes asked for by each read.
constexpr std::size_t kInputReadSize = 64 * 1024;

class InputLines {
 public:
  enum class Result {
    line,       // line holds the next line, without its line feed
    end,        // no more lines
    tooLong,    // the line goes on beyond kMaxInputLine: line holds its first kMaxInputLine bytes
    readError,  // a read failed (errno tells why)
  };

  // Reads from input (not owned, not closed).
  explicit InputLines(FileHandle input);
  InputLines(const InputLines&) = delete;
  InputLines& operator=(const InputLines&) = delete;

  Result next(std::string& line);

 private:
  bool fill();

  FileHandle input_;
  std::vector<char> buffer_;
  std::size_t start_ = 0;  // the first byte not yet handed out
  std::size_t end_ = 0;    // the end of the bytes read
  bool atEnd_ = false;
};

}  // namespace tolvar
