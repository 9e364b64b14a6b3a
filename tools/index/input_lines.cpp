// Reading the builder's input line by line (input_lines.h).
#include "tools/index/input_lines.h"

#include <cstring>

namespace tolvar {

// Hands out lines from one buffer: next() copies bytes up to a line feed and calls fill() only
// when the buffer is used up, so a line may be joined from several reads.
InputLines::InputLines(FileHandle input) : input_(input), buffer_(kInputReadSize) {}

bool InputLines::fill() {
  const long n = fileSystem().read(input_, buffer_.data(), buffer_.size());
  if (n < 0) return false;
  start_ = 0;
  end_ = static_cast<std::size_t>(n);
  if (n == 0) atEnd_ = true;
  return true;
}

InputLines::Result InputLines::next(std::string& line) {
  line.clear();
  bool any = false;
  for (;;) {
    if (start_ == end_) {
      // A last line without a line feed still counts: "a\nb" gives "a", then "b", then end.
      if (atEnd_) return any ? Result::line : Result::end;
      if (!fill()) return Result::readError;
      continue;
    }
    any = true;
    const char* from = buffer_.data() + start_;
    const std::size_t available = end_ - start_;
    const void* feed = std::memchr(from, '\n', available);
    const std::size_t take =
        feed ? static_cast<std::size_t>(static_cast<const char*>(feed) - from) : available;
    // A line of exactly 65536 bytes passes; with one more, the rest stays unread and the next call
    // would start inside the line.
    if (line.size() + take > kMaxInputLine) {
      const std::size_t room = kMaxInputLine - line.size();
      line.append(from, room);
      start_ += room;
      return Result::tooLong;
    }
    line.append(from, take);
    start_ += take;
    if (feed) {
      ++start_;
      return Result::line;
    }
  }
}

}  // namespace tolvar
