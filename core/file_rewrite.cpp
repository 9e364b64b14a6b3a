// Whole-file rewrites through a temporary file and a rename.
#include "core/file_rewrite.h"

#include <unistd.h>

#include "core/os_file.h"

namespace tolvar {

namespace {

// Writes all size bytes; false when a write fails or makes no progress.
bool writeAll(FileHandle handle, const unsigned char* bytes, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const long n = fileSystem().write(handle, bytes + done, size - done);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::string rewriteTemporaryName(const std::string& path) {
  return path + kRewriteTemporarySuffix + std::to_string(static_cast<long>(getpid()));
}

bool rewriteFile(const std::string& path, const void* bytes, std::size_t size) {
  FileSystem& fs = fileSystem();
  const std::string temporary = rewriteTemporaryName(path);
  const FileHandle handle = fs.open(temporary, kOpenWrite | kOpenCreate | kOpenTruncate);
  if (handle == kNoFile) return false;
  const bool written = writeAll(handle, static_cast<const unsigned char*>(bytes), size) && fs.sync(handle);
  // Closed whatever happened before, so the handle never leaks.
  const bool closed = fs.close(handle);
  if (written && closed && fs.rename(temporary, path)) return true;
  fs.remove(temporary);  // a failed removal leaves nothing more to be done
  return false;
}

}  // namespace tolvar
