// What the installer asks of the operating system, behind one replaceable
// interface so that tests can say how much space is free, fail a write or
// a close, and see which programs are run where.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tolvar::installer {

constexpr int kNoFile = -1;

// What became of starting a program.
struct RunResult {
  bool started = false;
  std::string error;  // why it could not be started
};

class InstallerSystem {
 public:
  virtual ~InstallerSystem() = default;

  // Bytes free for this user on the file system that holds `folder`, or
  // of the nearest folder above it that exists; nothing when not even that
  // can be asked.
  virtual std::optional<std::uint64_t> freeSpace(const std::string& folder);
  // Creates one folder (not its parents); false when it cannot (also when
  // it exists).
  virtual bool makeFolder(const std::string& folder);
  // Makes `folder` the current folder.
  virtual bool changeFolder(const std::string& folder);
  // Opens a file for reading; kNoFile when it cannot.
  virtual int openRead(const std::string& path);
  // Creates a file for writing, emptying one that exists; kNoFile when it
  // cannot.
  virtual int createFile(const std::string& path);
  // As read(2) and write(2), resumed after signals; -1 on an error.
  virtual ssize_t readFile(int file, void* buffer, std::size_t size);
  virtual ssize_t writeFile(int file, const void* buffer, std::size_t size);
  // Closes the file; false when the close reported an error.
  virtual bool closeFile(int file);
  // Adds the run bit for whoever may read the file; false when it cannot.
  virtual bool setRunBit(const std::string& path);
  // Removes a file.
  virtual bool removeFile(const std::string& path);
  // True when both paths name one file that exists (one through a link, or
  // the same folder reached twice).
  virtual bool sameFile(const std::string& a, const std::string& b);
  // Starts the program at `path` (no PATH search, no shell) with `arguments`
  // after its name, in the current folder, and waits until it ends. Its exit
  // status is not looked at. The caller hands the terminal over meanwhile.
  virtual RunResult runProgram(const std::string& path, const std::vector<std::string>& arguments);
};

}  // namespace tolvar::installer
