// The disk-file output channel, written a line at a time.
#include "shell/disk_file_channel.h"

namespace tolvar {

DiskFileChannel::DiskFileChannel(const std::string& path) {
  handle_ = fileSystem().open(path, kOpenWrite | kOpenCreate | kOpenAppend);
}

DiskFileChannel::~DiskFileChannel() {
  if (handle_ == kNoFile) return;
  // A last line that never got its newline is still in line_ and goes out here.
  writeLine();
  fileSystem().close(handle_);
}

WriteFailed DiskFileChannel::writeText(std::string_view text) {
  // With 76 columns used, 4 more characters fit in the 80, while 5 end the line first.
  if (column_ + static_cast<long>(text.size()) > kFileLineWidth && newLine()) return true;
  column_ += static_cast<int>(text.size());
  if (handle_ == kNoFile) return true;
  line_ += text;
  return false;
}

WriteFailed DiskFileChannel::newLine() {
  // Reset before the file check, so column() restarts even without a file.
  column_ = 0;
  if (handle_ == kNoFile) return true;
  line_ += '\n';
  return writeLine();
}

WriteFailed DiskFileChannel::writeLine() {
  std::string_view rest = line_;
  while (!rest.empty()) {
    const long written = fileSystem().write(handle_, rest.data(), rest.size());
    // Zero counts as failure too, or the loop could spin forever.
    if (written <= 0) {
      // Dropped so that the next write does not repeat bytes already taken.
      line_.clear();
      return true;
    }
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
  line_.clear();
  return false;
}

}  // namespace tolvar
