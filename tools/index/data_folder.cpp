// Installing a new data set into its folder as one switch (data_folder.h).
#include "tools/index/data_folder.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

#include "core/byte_order.h"
#include "core/concordance.h"
#include "core/file_rewrite.h"
#include "core/os_file.h"
#include "core/word_offsets.h"
#include "core/word_table.h"

namespace tolvar {

namespace {

// The bytes of bible.ind that can hold the longest book file list.
constexpr std::size_t kMaxBookListBytes = 2 + kMaxBooks * (kMaxBookFileName + 1);

std::string systemError() { return std::strerror(errno); }

// What an installation has created so far: unless commit() is called, the
// files are removed again, newest first, and then the folder if it was
// created. Anything that cannot be removed is added to the message in error.
class Undo {
 public:
  Undo(const std::string& dir, bool folderCreated, std::string& error)
      : dir_(dir), folderCreated_(folderCreated), error_(error) {}
  ~Undo() {
    if (committed_) return;
    FileSystem& fs = fileSystem();
    for (auto it = files_.rbegin(); it != files_.rend(); ++it) {
      if (!fs.remove(*it)) error_ += " (" + *it + " could not be removed: " + systemError() + ")";
    }
    if (folderCreated_ && !fs.removeFolder(dir_)) {
      error_ += " (the folder " + dir_ + " could not be removed: " + systemError() + ")";
    }
  }
  Undo(const Undo&) = delete;
  Undo& operator=(const Undo&) = delete;
  void created(const std::string& path) { files_.push_back(path); }
  void commit() { committed_ = true; }

 private:
  std::string dir_;
  bool folderCreated_;
  std::string& error_;
  std::vector<std::string> files_;
  bool committed_ = false;
};

// Creates path (which must not exist), writes bytes, syncs and closes it.
bool writeNewFile(const std::string& path, const std::vector<std::uint8_t>& bytes, Undo& undo,
                  std::string& error) {
  FileSystem& fs = fileSystem();
  const FileHandle handle = fs.open(path, kOpenWrite | kOpenCreate | kOpenExclusive);
  if (handle == kNoFile) {
    error = "cannot create " + path + ": " + systemError();
    return false;
  }
  undo.created(path);
  OpenFile file(handle);
  if (writeFully(handle, bytes.data(), bytes.size()) != bytes.size()) {
    error = "cannot write " + path + ": " + systemError();
    return false;
  }
  if (!fs.sync(handle)) {
    error = "cannot write " + path + " to the disk: " + systemError();
    return false;
  }
  if (!file.close()) {
    error = "cannot close " + path + ": " + systemError();
    return false;
  }
  return true;
}

// Writes the folder's entries through to the disk (core's syncFolder); false,
// with error saying which step failed and why.
bool folderSynced(const std::string& dir, std::string& error) {
  const FolderSyncResult synced = syncFolder(dir);
  if (synced) return true;
  const std::string why = std::strerror(synced.error());
  switch (synced.step()) {
    case FolderSyncStep::none:
      break;
    case FolderSyncStep::open:
      error = "cannot open the folder " + dir + ": " + why;
      break;
    case FolderSyncStep::sync:
      error = "cannot write the folder " + dir + " to the disk: " + why;
      break;
    case FolderSyncStep::close:
      error = "cannot close the folder " + dir + ": " + why;
      break;
  }
  return false;
}

// Reads the book file list of the bible.ind at path. False (with error set)
// when the file cannot be read; whole tells whether the list was whole.
bool readBookFileList(const std::string& path, std::vector<std::string>& names, bool& whole,
                      std::string& error) {
  FileSystem& fs = fileSystem();
  const FileHandle handle = fs.open(path, kOpenRead);
  if (handle == kNoFile) {
    error = "cannot open the present " + path + ": " + systemError();
    return false;
  }
  OpenFile file(handle);
  std::uint8_t bytes[kMaxBookListBytes];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    const long n = fs.read(handle, bytes + got, sizeof bytes - got);
    if (n < 0) {
      error = "cannot read the present " + path + ": " + systemError();
      return false;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (!file.close()) {
    error = "cannot close the present " + path + ": " + systemError();
    return false;
  }
  whole = parseBookFileList(bytes, got, names);
  return true;
}

// base and random letters, a name that nothing in the folder has; false
// when kMaxIndexTempNames drawn in turn are all taken.
bool freeName(const std::set<std::string>& taken, const std::string& base, std::string& name) {
  for (int k = 0; k < kMaxIndexTempNames; ++k) {
    name = base + unguessableLetters(kRewriteRandomLength);
    if (taken.count(name) == 0) return true;
  }
  return false;
}

}  // namespace

std::string bookFileName(char letter, int book) {
  char name[8];
  std::snprintf(name, sizeof name, "%c%02d", letter, book % 100);
  return name;
}

bool installDataSet(const std::string& dir, const NewDataSet& data, std::string& error,
                    std::string& warning) {
  error.clear();
  warning.clear();
  FileSystem& fs = fileSystem();
  bool folderCreated = false;
  if (fs.makeFolder(dir)) {
    folderCreated = true;
  } else if (errno != EEXIST) {
    error = "cannot create the folder " + dir + ": " + systemError();
    return false;
  }
  Undo undo(dir, folderCreated, error);

  std::vector<std::string> present;
  if (!fs.listFolder(dir, present)) {
    error = "cannot read the folder " + dir + ": " + systemError();
    return false;
  }
  const std::set<std::string> taken(present.begin(), present.end());
  const std::string indexPath = dir + "/" + kConcordanceName;
  std::vector<std::string> oldBooks;
  bool oldListWhole = false;
  if (taken.count(kConcordanceName) != 0 && !readBookFileList(indexPath, oldBooks, oldListWhole, error)) {
    return false;
  }

  // The first set of names none of which is listed or present.
  const int books = static_cast<int>(data.books.size());
  char letter = 0;
  for (char candidate : kBookFileSets) {
    bool free = true;
    for (int book = 1; book <= books && free; ++book) {
      const std::string name = bookFileName(candidate, book);
      free = taken.count(name) == 0 && std::find(oldBooks.begin(), oldBooks.end(), name) == oldBooks.end();
    }
    if (free) {
      letter = candidate;
      break;
    }
  }
  if (letter == 0) {
    error = "no free set of book file names in " + dir + " (every set from b01 to z" + std::to_string(books) +
            " is in use)";
    return false;
  }
  std::string tempName;
  std::string offsetsTempName;
  if (!freeName(taken, kIndexTempName, tempName) || !freeName(taken, kWordOffsetsTempName, offsetsTempName)) {
    error = "no free temporary name for bible.ind or bible.ofs in " + dir;
    return false;
  }

  std::vector<std::uint8_t> index;
  putU16(index, static_cast<std::uint32_t>(books));
  for (int book = 1; book <= books; ++book) {
    const std::string name = bookFileName(letter, book);
    index.insert(index.end(), name.begin(), name.end());
    index.push_back(0);
  }
  index.insert(index.end(), data.vocabulary.begin(), data.vocabulary.end());

  for (int book = 1; book <= books; ++book) {
    if (!writeNewFile(dir + "/" + bookFileName(letter, book), data.books[book - 1], undo, error))
      return false;
  }
  std::vector<std::uint8_t> offsets;
  if (!makeWordOffsets(index.data(), index.size(), offsets)) {
    error = "the vocabulary made is not one that tolvar reads";
    return false;
  }
  const std::string tempPath = dir + "/" + tempName;
  const std::string offsetsTempPath = dir + "/" + offsetsTempName;
  if (!writeNewFile(tempPath, index, undo, error)) return false;
  if (!writeNewFile(offsetsTempPath, offsets, undo, error)) return false;
  if (!folderSynced(dir, error)) return false;
  if (!fs.rename(tempPath, indexPath)) {
    error = "cannot rename " + tempPath + " to " + indexPath + ": " + systemError();
    return false;
  }
  undo.commit();

  // The new set is in place. Its companion follows it; if it cannot, the
  // companion of the old set that may be left does not match the new
  // bible.ind, and readers pass over it.
  auto warn = [&warning](const std::string& problem) {
    if (!warning.empty()) warning += "; ";
    warning += problem;
  };
  const std::string offsetsPath = dir + "/" + kWordOffsetsName;
  if (!fs.rename(offsetsTempPath, offsetsPath)) {
    warn("cannot rename " + offsetsTempPath + " to " + offsetsPath + ": " + systemError());
    if (!fs.remove(offsetsTempPath)) warn("cannot remove " + offsetsTempPath + ": " + systemError());
  }
  std::string problem;
  if (!folderSynced(dir, problem)) warn(problem);
  if (!oldListWhole) return true;
  std::set<std::string> removed;
  for (const std::string& name : oldBooks) {
    if (name == "." || name == ".." || taken.count(name) == 0 || !removed.insert(name).second) continue;
    const std::string path = dir + "/" + name;
    if (!fs.remove(path)) warn("cannot remove the old book file " + path + ": " + systemError());
  }
  return true;
}

}  // namespace tolvar
