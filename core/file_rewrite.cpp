// Whole-file rewrites through a temporary file and a rename.
#include "core/file_rewrite.h"

#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <random>

#include "core/os_file.h"

namespace tolvar {

std::string unguessableLetters(std::size_t count) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  constexpr std::size_t kLetterCount = sizeof kLetters - 1;
  // Drawn from the system's random source, so that a name tells nothing of
  // the next. Should it fail, a generator seeded from the clock and the
  // process stands in: the names are still created exclusively.
  std::string drawn(count, '\0');
  if (count > 0 && ::getrandom(drawn.data(), count, 0) != static_cast<ssize_t>(count)) {
    static std::mt19937_64 fallback(
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        (static_cast<std::uint64_t>(::getpid()) << 32));
    for (char& byte : drawn) byte = static_cast<char>(fallback());
  }
  // 256 is not a multiple of 62, so the first letters come a little more
  // often; the name stays far beyond guessing.
  for (char& c : drawn) c = kLetters[static_cast<unsigned char>(c) % kLetterCount];
  return drawn;
}

namespace {

// A fresh temporary name for path: path, the suffix and random characters.
std::string rewriteTemporaryName(const std::string& path) {
  return path + kRewriteTemporarySuffix + unguessableLetters(kRewriteRandomLength);
}

// The folder that holds path: what comes before its last slash ("/" for a
// file at the root), "." for a name without one.
std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// errno as a failed step left it; EIO for a step that failed without one.
int stepError() { return errno != 0 ? errno : EIO; }

// Creates a temporary file for path under a name of its own; kNoFile (with
// errno) when none could be made. Only a name that is taken makes it try
// another: every other failure is the folder's and would only repeat.
FileHandle createTemporary(const std::string& path, std::string& temporary) {
  FileSystem& fs = fileSystem();
  for (int attempt = 0; attempt < kRewriteNameAttempts; ++attempt) {
    temporary = rewriteTemporaryName(path);
    errno = 0;
    const FileHandle handle = fs.open(temporary, kOpenWrite | kOpenCreate | kOpenExclusive | kOpenNoFollow);
    if (handle != kNoFile || errno != EEXIST) return handle;
  }
  return kNoFile;
}

// The rewrite itself; mode < 0 leaves the new file's mode as created.
RewriteResult replaceFile(const std::string& path, const void* bytes, std::size_t size, int mode) {
  FileSystem& fs = fileSystem();
  std::string temporary;
  const FileHandle handle = createTemporary(path, temporary);
  if (handle == kNoFile) return RewriteResult::failure(RewriteStep::open, stepError());
  errno = 0;
  const bool written = (mode < 0 || fs.setFileMode(handle, mode)) &&
                       writeFully(handle, bytes, size) == size && fs.sync(handle);
  int error = written ? 0 : stepError();
  // Closed whatever happened before, so the handle never leaks.
  errno = 0;
  const bool closed = fs.close(handle);
  if (written && !closed) error = stepError();
  RewriteStep failed = written && closed ? RewriteStep::none : RewriteStep::write;
  if (failed == RewriteStep::none) {
    errno = 0;
    if (fs.rename(temporary, path)) {
      // The new name is what a power cut must not lose: the file is in place
      // (nothing to remove or roll back), but the rewrite is not done until
      // its folder is on the disk too.
      if (const FolderSyncResult synced = syncFolder(folderOf(path)); !synced)
        return RewriteResult::failure(RewriteStep::syncFolder, synced.error());
      return RewriteResult::success();
    }
    failed = RewriteStep::rename;
    error = stepError();
  }
  fs.remove(temporary);  // a failed removal leaves nothing more to be done
  return RewriteResult::failure(failed, error);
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

RewriteResult rewriteFile(const std::string& path, const void* bytes, std::size_t size) {
  return replaceFile(path, bytes, size, -1);
}

RewriteResult rewriteExistingFile(const std::string& path, const void* bytes, std::size_t size) {
  const std::string target = linkTarget(path);
  errno = 0;
  const int mode = fileSystem().fileMode(target);
  if (mode < 0) return RewriteResult::failure(RewriteStep::open, stepError());
  return replaceFile(target, bytes, size, mode);
}

}  // namespace tolvar
