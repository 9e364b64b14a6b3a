// Descriptor: a POSIX file descriptor owned by the scope that holds it, for
// the pipes and terminals of the programs that start other programs; and
// SpawnAttributes, the attributes such a program starts another with.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <initializer_list>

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

// The attributes of a posix_spawn, destroyed when they go. The program
// started gets the default action back for SIGXFSZ, which every program of
// tolvar ignores (core/file_size_limit.h) and which an ignored signal would
// otherwise stay across exec, and for the other signals given; flags are
// further POSIX_SPAWN_ flags (POSIX_SPAWN_SETSID, POSIX_SPAWN_SETPGROUP).
class SpawnAttributes {
 public:
  explicit SpawnAttributes(short flags = 0, std::initializer_list<int> defaultSignals = {}) {
    ::posix_spawnattr_init(&attributes_);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGXFSZ);
    for (const int signal : defaultSignals) sigaddset(&defaults, signal);
    ::posix_spawnattr_setsigdefault(&attributes_, &defaults);
    ::posix_spawnattr_setflags(&attributes_, static_cast<short>(POSIX_SPAWN_SETSIGDEF | flags));
  }
  ~SpawnAttributes() { ::posix_spawnattr_destroy(&attributes_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  posix_spawnattr_t* get() { return &attributes_; }
  const posix_spawnattr_t* get() const { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
};

}  // namespace tolvar
