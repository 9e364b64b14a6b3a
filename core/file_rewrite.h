// Rewriting a whole file safely: the new content goes into a temporary file
// in the same folder, which is synced and then renamed over the old file, so
// that a failed or interrupted save leaves the old file as it was. Every step
// goes through the file-system layer (core/os_file.h).
#pragma once

#include <cstddef>
#include <string>

namespace tolvar {

// What is appended to the file's name (with the process id after it) to name
// the temporary file.
constexpr char kRewriteTemporarySuffix[] = ".new";

// The temporary name rewriteFile uses for path in this process.
std::string rewriteTemporaryName(const std::string& path);

// Replaces the file at path (created when missing) with size bytes: opens the
// temporary file, writes them all, syncs, closes and renames it over path.
// True when every step succeeded. On any failure the temporary file is
// removed and the old file at path is left untouched. The new file gets the
// file-system layer's mode for new files (0644 less the umask).
bool rewriteFile(const std::string& path, const void* bytes, std::size_t size);

// Replaces the content of the existing file at path as rewriteFile does,
// keeping what makes it that file: the new file gets the old one's
// permission bits, and when path is a symbolic link the file it points to is
// rewritten (in its own folder), so the link stays. False, with nothing
// changed, when there is no file at path or any step fails.
bool rewriteExistingFile(const std::string& path, const void* bytes, std::size_t size);

}  // namespace tolvar
