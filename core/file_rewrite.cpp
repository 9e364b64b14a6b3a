// Whole-file rewrites through a temporary file and a rename.
#include "core/file_rewrite.h"

#include <unistd.h>

#include "core/os_file.h"

namespace tolvar {

std::string rewriteTemporaryName(const std::string& path) {
  return path + kRewriteTemporarySuffix + std::to_string(static_cast<long>(getpid()));
}

bool rewriteFile(const std::string& path, const void* bytes, std::size_t size) {
  FileSystem& fs = fileSystem();
  const std::string temporary = rewriteTemporaryName(path);
  const FileHandle handle = fs.open(temporary, kOpenWrite | kOpenCreate | kOpenTruncate);
  if (handle == kNoFile) return false;
  const bool written = writeFully(handle, bytes, size) == size && fs.sync(handle);
  // Closed whatever happened before, so the handle never leaks.
  const bool closed = fs.close(handle);
  if (written && closed && fs.rename(temporary, path)) return true;
  fs.remove(temporary);  // a failed removal leaves nothing more to be done
  return false;
}

}  // namespace tolvar
