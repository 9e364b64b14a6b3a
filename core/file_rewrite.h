// Rewriting a whole file safely: the new content goes into a temporary file
// in the same folder, which is synced and then renamed over the old file, so
// that a failed or interrupted save leaves the old file as it was; the
// folder is synced after the rename, so that once the rewrite has succeeded
// a power cut cannot bring the old file back. The
// temporary file is created exclusively under a name no one can guess, never
// through a symbolic link, so that nobody who can write into the folder can
// make a save write anywhere else. Every step goes through the file-system
// layer (core/os_file.h).
#pragma once

#include <cstddef>
#include <string>

namespace tolvar {

// A temporary file is named after the file it replaces: the file's name,
// this suffix, and kRewriteRandomLength letters and digits drawn at random
// ("letter.DOC.new" followed by, say, "q3ZxT0aLmB7e").
constexpr char kRewriteTemporarySuffix[] = ".new";
constexpr std::size_t kRewriteRandomLength = 12;
// How many random names are tried when each one drawn is already taken.
constexpr int kRewriteNameAttempts = 64;

// The step of a rewrite that failed.
enum class RewriteStep {
  none,    // nothing failed
  open,    // the file could not be looked at, or its temporary file not created
  write,   // writing, setting the mode, syncing or closing the temporary file
  rename,  // putting the temporary file in the file's place
  // syncing the folder after the rename (core's syncFolder): the file holds
  // the new content, but it may not be on the disk yet
  syncFolder,
};

// What a rewrite came to: true when every step succeeded; otherwise the
// step that failed and its errno.
class [[nodiscard]] RewriteResult {
 public:
  static RewriteResult success() { return RewriteResult(RewriteStep::none, 0); }
  static RewriteResult failure(RewriteStep step, int error) { return RewriteResult(step, error); }
  explicit operator bool() const { return step_ == RewriteStep::none; }
  RewriteStep step() const { return step_; }
  // The errno of the failed step (EIO when the system gave none); 0 after
  // success.
  int error() const { return error_; }

 private:
  RewriteResult(RewriteStep step, int error) : step_(step), error_(error) {}
  RewriteStep step_;
  int error_;
};

// count letters and digits drawn from the system's random source: the part
// of a temporary file's name that no one can guess.
std::string unguessableLetters(std::size_t count);

// Replaces the file at path (created when missing) with size bytes: creates
// a temporary file, writes them all, syncs, closes and renames it over path,
// then syncs the folder. On a failure before the rename the temporary file is
// removed and the old file at path is left untouched; a failed sync of the
// folder (RewriteStep::syncFolder) leaves the new file in place, not rolled
// back, but a failure all the same: it may not survive a power cut. A name
// that is taken (by a file or a link someone put there) is never opened:
// another is drawn. The new file gets the file-system layer's mode for new
// files (0644 less the umask).
RewriteResult rewriteFile(const std::string& path, const void* bytes, std::size_t size);

// Replaces the content of the existing file at path as rewriteFile does,
// keeping what makes it that file: the new file gets the old one's
// permission bits, and when path is a symbolic link the file it points to is
// rewritten (in its own folder), so the link stays. Fails at the open step,
// with nothing changed, when there is no file at path.
RewriteResult rewriteExistingFile(const std::string& path, const void* bytes, std::size_t size);

}  // namespace tolvar
