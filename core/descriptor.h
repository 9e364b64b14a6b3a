// Descriptor: a POSIX file descriptor owned by the scope that holds it, for
// the pipes and terminals of the programs that start other programs.
#pragma once

#include <unistd.h>

namespace tolvar {

// Closes the descriptor it holds (none when negative) when it goes or is reset.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() { reset(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  // Closes the descriptor held, if any, and holds fd instead.
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

}  // namespace tolvar
