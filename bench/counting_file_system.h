// The POSIX file system with a count of its write calls, for the benchmarks
// that report how many writes an output run hands to the system.
#pragma once

#include <cstddef>

#include "core/os_file.h"

namespace tolvar::bench {

class CountingFileSystem : public PosixFileSystem {
 public:
  // Counts the call, then writes as the POSIX file system does.
  long write(FileHandle handle, const void* source, std::size_t count) override {
    ++writes;
    return PosixFileSystem::write(handle, source, count);
  }
  long writes = 0;  // write calls made so far, failed ones too
};

}  // namespace tolvar::bench
