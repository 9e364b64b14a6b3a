// StoreJournal: makes each change of the notes database all or nothing. Before
// a change writes over bytes the four files held when it began, those bytes
// are copied into tolvar.jnl beside the files and written through to the
// disk, and so is the folder, which holds the journal's name (once a change,
// after the journal's first bytes are synced and before any file is written
// over); when the change is on the disk, the journal is deleted. A journal
// found when the store opens belongs to a change that did not finish (the
// program was killed, the machine lost power, a write failed): its bytes are
// put back and the files cut to their old lengths, so that the database reads
// exactly as it did before that change.
//
// Journal file (little-endian):
//
//   offset  size  field
//   0       8     "tolvjnl1"
//   8       16    the four files' lengths when the change began, signed
//                 32-bit, in the order tolvar.idx, tolvar.sbx, tolvar.spx,
//                 tolvar.dat
//   24      4     checksum of bytes 0 to 23
//   28      ...   records, one after another
//
// A record, the bytes one file held at one place before the change:
//
//   0       1     file number, 0 to 3 in the order above
//   1       4     offset in that file
//   5       4     length L, 1 to kMaxJournalRecord
//   9       L     the old bytes
//   9+L     4     checksum of the record's bytes 0 to 8+L, started from the
//                 header's checksum
//
// The checksum is FNV-1a over 32 bits. A record lies inside its file's old
// length (what lies beyond it was added by the change and is cut away), and
// no byte of a file is kept twice. The journal reaches the disk before the
// write it protects, so a record that is cut short or fails its checksum was
// being written when the program stopped, and the bytes it would have kept
// were not written over yet: it ends the journal. A header that is cut short
// or fails its checksum likewise means no file was written yet.
//
// Worked example: a change that begins with the files 540, 540, 540 and 16
// bytes long and writes the 1,024 bytes at offset 8 of tolvar.idx first
// writes the header (lengths 540, 540, 540, 16), then the record 00, offset
// 8, length 532, the 532 bytes that stood at 8 to 539, and the checksum: the
// 492 bytes from 540 on are new and need no record.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "core/buffered_file.h"
#include "core/os_file.h"

namespace tolvar {

constexpr const char* kJournalName = "tolvar.jnl";
constexpr std::size_t kJournalFiles = 4;
constexpr std::int32_t kMaxJournalRecord = BufferedFile::kMaxCapacity;
constexpr char kJournalMagic[8] = {'t', 'o', 'l', 'v', 'j', 'n', 'l', '1'};
constexpr std::size_t kJournalHeaderSize = 28;
constexpr std::size_t kJournalRecordHeaderSize = 9;
constexpr std::uint32_t kJournalChecksumStart = 2166136261u;

// The journal's checksum (FNV-1a, 32 bits) of size bytes, continued from sum.
std::uint32_t journalChecksum(const std::uint8_t* bytes, std::size_t size,
                              std::uint32_t sum = kJournalChecksumStart);

// What became of a journal found beside the files.
enum class JournalRecovery {
  none,      // there was none
  restored,  // the unfinished change was undone, the journal deleted
  inUse,     // another open of the files holds them: left for its owner
  failed,    // the files could not be put back (errno in error)
};

class StoreJournal : public WriteGuard {
 public:
  StoreJournal() = default;
  StoreJournal(const StoreJournal&) = delete;
  StoreJournal& operator=(const StoreJournal&) = delete;
  // Closes what it holds; an unfinished change stays in the journal.
  ~StoreJournal() override;

  // Undoes the change of a journal left in folder by a program that stopped
  // in it, through the files at paths (in the journal's order): each file is
  // opened and locked for itself alone, the kept bytes are written back, the
  // files are cut to their old lengths and synced, and the journal is
  // deleted and the folder synced. Every handle it opens is closed again.
  static JournalRecovery recover(const std::string& folder,
                                 const std::array<std::string, kJournalFiles>& paths, int& error);

  // Undoes the change of a journal left in folder through files that the
  // caller holds open and locked (handles, in the journal's order; kNoFile
  // for one that is not there): a store whose change failed puts its files
  // back without letting go of them. As recover, but no file is opened,
  // locked or closed; the caller's buffers of them are stale afterwards.
  static JournalRecovery recoverThrough(const std::string& folder,
                                        const std::array<FileHandle, kJournalFiles>& handles, int& error);

  // Watches the four open files (in the journal's order) of the database in
  // folder: their writes come to beforeWrite from now on.
  void watch(const std::string& folder, const std::array<BufferedFile*, kJournalFiles>& files,
             const std::array<std::string, kJournalFiles>& paths);
  // Stops watching (the files' guards are removed) and closes the journal's
  // own handles; an unfinished change is left in the journal.
  void release();

  // Starts a change: the files' present lengths are the old ones. Creates
  // the journal and writes its header (the header, and the folder with the
  // journal's name, reach the disk before the first write to a file). False,
  // with errno set, when the journal cannot be made.
  bool begin();
  bool active() const { return active_; }
  // Ends a change whose bytes are all on the disk: deletes the journal and
  // syncs the folder. False, with errno set, when either fails (the journal
  // may then still be there; the next open undoes the change).
  bool commit();

  // WriteGuard: keeps the old bytes the write replaces that are not kept
  // yet, and has the journal on the disk (its folder too, at the change's
  // first write) before the write goes ahead; false, with errno set, when a
  // step fails, the sync of the folder among them.
  bool beforeWrite(const BufferedFile& file, std::int32_t start, std::int32_t length) override;
  // Keeps the old bytes of what every file's buffer will write, then has the
  // journal on the disk as beforeWrite does: the files' flushes that follow
  // need no sync of the journal each. False, with errno set, on failure.
  bool keepPending();

 private:
  // The file number of a watched file, kJournalFiles for another.
  std::size_t fileNumber(const BufferedFile& file) const;
  // Keeps the old bytes of [start, start + length) of the file not kept yet.
  bool keepRange(std::size_t file, std::int32_t start, std::int32_t length);
  // Has what the journal holds on the disk, and its folder once a change;
  // false, with errno set, when a sync fails.
  bool syncJournal();
  bool keep(std::size_t file, std::int32_t start, std::int32_t length);
  bool appendRecord(std::size_t file, std::int32_t start, const std::uint8_t* bytes, std::int32_t length);
  void closeJournal();

  std::string folder_;
  std::array<BufferedFile*, kJournalFiles> files_{};
  std::array<std::string, kJournalFiles> paths_;
  // Handles of the files for reading their old bytes, opened when first
  // needed.
  std::array<FileHandle, kJournalFiles> readers_{kNoFile, kNoFile, kNoFile, kNoFile};
  FileHandle journal_ = kNoFile;
  bool active_ = false;
  // The journal holds bytes not synced yet; its name (its folder) is synced
  // in this change.
  bool unsynced_ = false;
  bool nameSynced_ = false;
  std::uint32_t headerSum_ = 0;
  std::array<std::int32_t, kJournalFiles> oldSizes_{};
  // What is kept already, per file: start -> end of each kept run.
  std::array<std::map<std::int32_t, std::int32_t>, kJournalFiles> kept_;
};

}  // namespace tolvar
