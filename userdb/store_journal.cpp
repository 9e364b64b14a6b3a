// StoreJournal: keeping the old bytes of a change, and putting them back.
#include "userdb/store_journal.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "core/byte_order.h"

namespace tolvar {

namespace {

// The header has the magic from byte 0, four old file sizes from byte 8, and at byte 24 the
// checksum of the 24 bytes before it.
constexpr std::size_t kHeaderSize = kJournalHeaderSize;
// A record has the file number in byte 0, the offset at 1 and the length at 5, then the old bytes
// and a checksum over all of that.
constexpr std::size_t kRecordHeaderSize = kJournalRecordHeaderSize;
constexpr std::size_t kChecksumSize = 4;

std::string journalPath(const std::string& folder) { return folder + "/" + kJournalName; }

// The handles recover opens, closed however it ends.
struct RecoveryFiles {
  std::array<FileHandle, kJournalFiles> handles{kNoFile, kNoFile, kNoFile, kNoFile};
  ~RecoveryFiles() {
    for (FileHandle& h : handles) {
      if (h != kNoFile) (void)fileSystem().close(h);  // closeAll reports the closes that matter
    }
  }
  // The remaining handles are closed even after one fails, and errno is left as the first failure
  // set it. Setting each to kNoFile keeps the destructor from closing it again.
  bool closeAll() {
    bool ok = true;
    int error = 0;
    for (FileHandle& h : handles) {
      if (h != kNoFile && !fileSystem().close(h) && ok) {
        ok = false;
        error = errno;
      }
      h = kNoFile;
    }
    if (!ok) errno = error;
    return ok;
  }
};

// Closes the journal whose change is undone, deletes it and has the folder's
// entries written through to the disk. False, with errno set, on failure.
bool dropJournal(OpenFile& journal, const std::string& folder) {
  return journal.close() && fileSystem().remove(journalPath(folder)) && syncFolder(folder);
}

// Puts back what the journal open at journal keeps into the files open at
// handles (kNoFile: a file that is not there), cuts them to their old
// lengths and has them written through to the disk. False, with errno set,
// when a call failed.
bool putBack(FileHandle journal, const std::array<FileHandle, kJournalFiles>& handles) {
  FileSystem& fs = fileSystem();
  auto failedCall = [] {
    if (errno == 0) errno = EIO;
    return false;
  };
  std::uint8_t header[kHeaderSize];
  bool readFailed = false;
  const bool whole = readFully(journal, header, kHeaderSize, readFailed) == kHeaderSize;
  if (readFailed) return failedCall();
  // A header that is not whole was being written: no file was written yet.
  if (whole && std::memcmp(header, kJournalMagic, sizeof kJournalMagic) == 0 &&
      loadU32(header + 24) == journalChecksum(header, 24)) {
    const std::uint32_t headerSum = loadU32(header + 24);
    std::array<std::int32_t, kJournalFiles> oldSizes{};
    for (std::size_t i = 0; i < kJournalFiles; ++i)
      oldSizes[i] = static_cast<std::int32_t>(loadU32(header + 8 + 4 * i));
    std::vector<std::uint8_t> record;
    for (;;) {
      record.resize(kRecordHeaderSize);
      std::size_t got = readFully(journal, record.data(), kRecordHeaderSize, readFailed);
      if (readFailed) return failedCall();
      if (got < kRecordHeaderSize) break;
      const std::size_t file = record[0];
      const auto offset = static_cast<std::int32_t>(loadU32(record.data() + 1));
      const auto length = static_cast<std::int32_t>(loadU32(record.data() + 5));
      if (file >= kJournalFiles || offset < 0 || length < 1 || length > kMaxJournalRecord ||
          std::int64_t{offset} + length > oldSizes[file]) {
        break;
      }
      record.resize(kRecordHeaderSize + static_cast<std::size_t>(length) + kChecksumSize);
      const std::size_t rest = record.size() - kRecordHeaderSize;
      got = readFully(journal, record.data() + kRecordHeaderSize, rest, readFailed);
      if (readFailed) return failedCall();
      const std::size_t body = kRecordHeaderSize + static_cast<std::size_t>(length);
      if (got < rest || loadU32(record.data() + body) != journalChecksum(record.data(), body, headerSum))
        break;
      const FileHandle h = handles[file];
      if (h == kNoFile) continue;
      if (fs.seek(h, offset, SeekOrigin::begin) != offset) return failedCall();
      if (writeFully(h, record.data() + kRecordHeaderSize, static_cast<std::size_t>(length)) !=
          static_cast<std::size_t>(length)) {
        return failedCall();
      }
    }
    for (std::size_t i = 0; i < kJournalFiles; ++i) {
      const FileHandle h = handles[i];
      if (h == kNoFile) continue;
      const std::int64_t size = fs.size(h);
      if (size < 0) return failedCall();
      if (oldSizes[i] >= 0 && size > oldSizes[i] && !fs.truncate(h, oldSizes[i])) return failedCall();
      if (!fs.sync(h)) return failedCall();
    }
  }
  return true;
}

}  // namespace

// sum lets a checksum go on from an earlier one: records start from their header's sum, which ties
// them to the header they were written under. An empty range gives sum back unchanged.
std::uint32_t journalChecksum(const std::uint8_t* bytes, std::size_t size, std::uint32_t sum) {
  for (std::size_t i = 0; i < size; ++i) {
    sum ^= bytes[i];
    sum *= 16777619u;
  }
  return sum;
}

StoreJournal::~StoreJournal() { release(); }

JournalRecovery StoreJournal::recover(const std::string& folder,
                                      const std::array<std::string, kJournalFiles>& paths, int& error) {
  FileSystem& fs = fileSystem();
  auto failed = [&error] {
    error = errno != 0 ? errno : EIO;
    return JournalRecovery::failed;
  };
  errno = 0;
  OpenFile journal(fs.open(journalPath(folder), kOpenRead));
  if (journal.get() == kNoFile) return errno == ENOENT ? JournalRecovery::none : failed();

  // The files are taken for this alone: a store that holds them open is in
  // the middle of the change, and the journal is its own.
  RecoveryFiles files;
  for (std::size_t i = 0; i < kJournalFiles; ++i) {
    errno = 0;
    files.handles[i] = fs.open(paths[i], kOpenRead | kOpenWrite);
    if (files.handles[i] == kNoFile) {
      if (errno == ENOENT) continue;  // nothing of it to put back
      return failed();
    }
    if (!fs.lock(files.handles[i], LockKind::exclusive)) {
      if (errno == EWOULDBLOCK) return JournalRecovery::inUse;
      return failed();
    }
  }

  if (!putBack(journal.get(), files.handles)) return failed();
  if (!files.closeAll()) return failed();
  if (!dropJournal(journal, folder)) return failed();
  return JournalRecovery::restored;
}

JournalRecovery StoreJournal::recoverThrough(const std::string& folder,
                                             const std::array<FileHandle, kJournalFiles>& handles,
                                             int& error) {
  auto failed = [&error] {
    error = errno != 0 ? errno : EIO;
    return JournalRecovery::failed;
  };
  errno = 0;
  OpenFile journal(fileSystem().open(journalPath(folder), kOpenRead));
  if (journal.get() == kNoFile) return errno == ENOENT ? JournalRecovery::none : failed();
  errno = 0;
  if (!putBack(journal.get(), handles) || !dropJournal(journal, folder)) return failed();
  return JournalRecovery::restored;
}

// The files are not owned: the pointers must be non-null and stay valid until release, which calls
// each file again to take the guard off.
void StoreJournal::watch(const std::string& folder, const std::array<BufferedFile*, kJournalFiles>& files,
                         const std::array<std::string, kJournalFiles>& paths) {
  release();
  folder_ = folder;
  files_ = files;
  paths_ = paths;
  for (BufferedFile* f : files_) f->setWriteGuard(this);
}

void StoreJournal::closeJournal() {
  // Reading handles and a journal whose change goes on at the next open:
  // nothing in them needs a checked close.
  if (journal_ != kNoFile) (void)fileSystem().close(journal_);
  journal_ = kNoFile;
  for (FileHandle& h : readers_) {
    if (h != kNoFile) (void)fileSystem().close(h);
    h = kNoFile;
  }
}

void StoreJournal::release() {
  for (BufferedFile*& f : files_) {
    if (f) f->setWriteGuard(nullptr);
    f = nullptr;
  }
  closeJournal();
  active_ = false;
  unsynced_ = false;
  nameSynced_ = false;
  for (auto& runs : kept_) runs.clear();
}

bool StoreJournal::begin() {
  FileSystem& fs = fileSystem();
  for (auto& runs : kept_) runs.clear();
  std::uint8_t header[kHeaderSize] = {};
  std::memcpy(header, kJournalMagic, sizeof kJournalMagic);
  for (std::size_t i = 0; i < kJournalFiles; ++i) {
    oldSizes_[i] = files_[i] ? files_[i]->fileSize() : 0;
    storeU32(header + 8 + 4 * i, static_cast<std::uint32_t>(oldSizes_[i]));
  }
  headerSum_ = journalChecksum(header, 24);
  storeU32(header + 24, headerSum_);
  if (journal_ != kNoFile) (void)fs.close(journal_);  // a journal left by a failed change is made anew
  // Never through a link: a journal is this store's own file.
  journal_ = fs.open(journalPath(folder_), kOpenWrite | kOpenCreate | kOpenTruncate | kOpenNoFollow);
  if (journal_ == kNoFile) return false;
  if (writeFully(journal_, header, kHeaderSize) != kHeaderSize) return false;
  active_ = true;
  unsynced_ = true;
  nameSynced_ = false;
  return true;
}

// Deleting the journal is what makes the change final. The files must have been synced before,
// since nothing here does it and the old bytes are gone afterwards.
bool StoreJournal::commit() {
  if (!active_) return true;
  active_ = false;
  unsynced_ = false;
  for (auto& runs : kept_) runs.clear();
  FileSystem& fs = fileSystem();
  const FileHandle journal = journal_;
  journal_ = kNoFile;
  if (!fs.close(journal)) return false;
  // Without the folder's sync the deleted name could come back after a crash, and the next recover
  // would undo the finished change.
  return fs.remove(journalPath(folder_)) && syncFolder(folder_);
}

bool StoreJournal::appendRecord(std::size_t file, std::int32_t start, const std::uint8_t* bytes,
                                std::int32_t length) {
  std::vector<std::uint8_t> record(kRecordHeaderSize + static_cast<std::size_t>(length) + kChecksumSize);
  record[0] = static_cast<std::uint8_t>(file);
  storeU32(record.data() + 1, static_cast<std::uint32_t>(start));
  storeU32(record.data() + 5, static_cast<std::uint32_t>(length));
  std::memcpy(record.data() + kRecordHeaderSize, bytes, static_cast<std::size_t>(length));
  const std::size_t body = kRecordHeaderSize + static_cast<std::size_t>(length);
  storeU32(record.data() + body, journalChecksum(record.data(), body, headerSum_));
  if (writeFully(journal_, record.data(), record.size()) != record.size()) return false;
  unsynced_ = true;
  return true;
}

// Keeps the old bytes of [start, start + length), which lies inside the old
// length and holds nothing kept yet.
bool StoreJournal::keep(std::size_t file, std::int32_t start, std::int32_t length) {
  FileSystem& fs = fileSystem();
  // The reader is a second handle, opened at the first need and used until closeJournal, so that
  // reading old bytes does not move the position of the handle being written through.
  FileHandle& reader = readers_[file];
  if (reader == kNoFile) {
    reader = fs.open(paths_[file], kOpenRead);
    if (reader == kNoFile) return false;
  }
  std::vector<std::uint8_t> old(static_cast<std::size_t>(length));
  bool readFailed = false;
  if (fs.seek(reader, start, SeekOrigin::begin) != start) return false;
  const std::size_t got = readFully(reader, old.data(), old.size(), readFailed);
  if (readFailed) return false;
  if (got != old.size()) {
    // The file is shorter than the store saw it: something else cut it.
    errno = EIO;
    return false;
  }
  if (!appendRecord(file, start, old.data(), length)) return false;
  // Noted only after the append succeeded, so that a range whose record failed is not taken as
  // kept. The stored end is exclusive.
  kept_[file][start] = start + length;
  return true;
}

std::size_t StoreJournal::fileNumber(const BufferedFile& file) const {
  for (std::size_t i = 0; i < kJournalFiles; ++i) {
    if (files_[i] == &file) return i;
  }
  return kJournalFiles;
}

// Keeps only the gaps between runs already kept, since a second copy would hold bytes the change
// itself wrote. With an old size of 1000 and [100, 200) and [300, 400) kept, a write of 300 bytes
// at 150 starts from 200, keeps [200, 300), skips to 400 and keeps [400, 450).
bool StoreJournal::keepRange(std::size_t which, std::int32_t start, std::int32_t length) {
  if (start < 0) return true;
  const std::int64_t end = std::min<std::int64_t>(std::int64_t{start} + length, oldSizes_[which]);
  auto& runs = kept_[which];
  // The parts of [start, end) not kept yet, between the kept runs.
  std::int64_t from = start;
  auto run = runs.upper_bound(start);
  if (run != runs.begin()) {
    auto before = std::prev(run);
    if (before->second > from) from = before->second;
  }
  while (from < end) {
    std::int64_t to = end;
    if (run != runs.end() && run->first < to) to = run->first;
    // keep adds a run to the map being walked, but its start lies before run, so run is still the
    // next one to look at.
    if (to > from && !keep(which, static_cast<std::int32_t>(from), static_cast<std::int32_t>(to - from))) {
      return false;
    }
    if (run == runs.end() || run->first >= end) break;
    from = std::max<std::int64_t>(from, run->second);
    ++run;
  }
  return true;
}

bool StoreJournal::syncJournal() {
  if (unsynced_) {
    if (!fileSystem().sync(journal_)) return false;
    unsynced_ = false;
  }
  // The journal's bytes alone are not enough: a power cut could still lose
  // its name, made by begin, while the files hold half the change. Its
  // folder goes to the disk once a change, after the first bytes and before
  // any file is written over.
  if (!nameSynced_) {
    if (!syncFolder(folder_)) return false;
    nameSynced_ = true;
  }
  return true;
}

bool StoreJournal::beforeWrite(const BufferedFile& file, std::int32_t start, std::int32_t length) {
  if (!active_) return true;  // not inside a change: the bytes are the ones there
  const std::size_t which = fileNumber(file);
  if (which == kJournalFiles) return true;
  // The journal is on the disk before the file is written over.
  return keepRange(which, start, length) && syncJournal();
}

// The pending ranges of all the files go into the journal with a single sync. When they are
// written later, beforeWrite finds them kept and has nothing left to sync.
bool StoreJournal::keepPending() {
  if (!active_) return true;
  for (std::size_t i = 0; i < kJournalFiles; ++i) {
    std::int32_t start = 0, length = 0;
    if (files_[i] && files_[i]->pendingWrite(start, length) && !keepRange(i, start, length)) return false;
  }
  return syncJournal();
}

}  // namespace tolvar
