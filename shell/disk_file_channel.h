// The Output menu's disk-file destination: verse output appended to a text
// file, 80 characters a line. It keeps the line being written and hands it to
// the system in one write when the line ends, so that a whole Bible costs a
// system call per line rather than one per word.
#pragma once

#include <string>
#include <string_view>

#include "core/os_file.h"
#include "search/output_channel.h"

namespace tolvar {

class DiskFileChannel : public OutputChannel {
 public:
  // No file (a cancelled file dialog): every write fails.
  DiskFileChannel() = default;
  // The file opened for writing with appending, created when missing; no
  // file when it cannot be opened.
  explicit DiskFileChannel(const std::string& path);
  // Writes what the current line holds and closes the file.
  ~DiskFileChannel() override;
  DiskFileChannel(const DiskFileChannel&) = delete;
  DiskFileChannel& operator=(const DiskFileChannel&) = delete;

  bool hasFile() const { return handle_ != kNoFile; }
  int column() const { return column_; }

  // A piece that would make the line longer than kFileLineWidth ends the
  // line first. Fails without a file, or when ending the line failed.
  WriteFailed writeText(std::string_view text) override;
  // Ends the line and writes it; fails without a file or when the system
  // took fewer bytes.
  WriteFailed newLine() override;
  // Files show no highlighting.
  void highlight(bool) override {}

 private:
  WriteFailed writeLine();

  FileHandle handle_ = kNoFile;
  int column_ = 0;
  std::string line_;
};

}  // namespace tolvar
