// Whole-file rewrites through a temporary file and a rename.
#include "core/file_rewrite.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "core/os_file.h"

namespace tolvar {

std::string rewriteTemporaryName(const std::string& path) {
  return path + kRewriteTemporarySuffix + std::to_string(static_cast<long>(getpid()));
}

namespace {

// The rewrite itself; mode < 0 leaves the new file's mode as created.
bool replaceFile(const std::string& path, const void* bytes, std::size_t size, int mode) {
  FileSystem& fs = fileSystem();
  const std::string temporary = rewriteTemporaryName(path);
  const FileHandle handle = fs.open(temporary, kOpenWrite | kOpenCreate | kOpenTruncate);
  if (handle == kNoFile) return false;
  const bool written = (mode < 0 || fs.setFileMode(handle, mode)) &&
                       writeFully(handle, bytes, size) == size && fs.sync(handle);
  // Closed whatever happened before, so the handle never leaks.
  const bool closed = fs.close(handle);
  if (written && closed && fs.rename(temporary, path)) return true;
  fs.remove(temporary);  // a failed removal leaves nothing more to be done
  return false;
}

// The file a path names once symbolic links are followed; the path itself
// when it is no link (or cannot be resolved, which the rewrite then reports).
std::string linkTarget(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return path;
  std::string target(resolved);
  std::free(resolved);
  return target;
}

}  // namespace

bool rewriteFile(const std::string& path, const void* bytes, std::size_t size) {
  return replaceFile(path, bytes, size, -1);
}

bool rewriteExistingFile(const std::string& path, const void* bytes, std::size_t size) {
  const std::string target = linkTarget(path);
  const int mode = fileSystem().fileMode(target);
  if (mode < 0) return false;
  return replaceFile(target, bytes, size, mode);
}

}  // namespace tolvar
