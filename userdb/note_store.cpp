// NoteStore: opening, checking and closing the four files, and the note
// operations on them, each checked against damage and failed calls.
#include "userdb/note_store.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>

#include "core/notice.h"
#include "userdb/store_check.h"

namespace tolvar {

namespace {

// Both verse indexes share this entry layout: book, chapter and verse in bytes 1 to 3 and the
// note's position in bytes 4 to 7, low byte first. Verse 1:2:3 with note 36 has 01 02 03 24 00 00
// 00 from byte 1 on.
VerseRef verseIn(const std::uint8_t* entry) { return VerseRef{entry[1], entry[2], entry[3]}; }
NotePosition noteIn(const std::uint8_t* entry) { return static_cast<NotePosition>(loadU32(entry + 4)); }

int compareVerses(const VerseRef& a, const VerseRef& b) { return less(a, b) ? -1 : equal(a, b) ? 0 : 1; }

// tolvar.idx: the verse alone.
int compareByVerse(const std::uint8_t* key, const std::uint8_t* entry) {
  // The note takes no part in the order, so the notes of one verse compare as equal. A key with
  // note 0 therefore matches all of them, and callers must step through the matches to reach one
  // particular note.
  return compareVerses(verseIn(key), verseIn(entry));
}

// tolvar.sbx: the note, then the verse; a key with verse 0:0:0 matches every
// verse of its note.
int compareByNote(const std::uint8_t* key, const std::uint8_t* entry) {
  const std::int32_t a = static_cast<std::int32_t>(loadU32(key + 4));
  const std::int32_t b = static_cast<std::int32_t>(loadU32(entry + 4));
  if (a != b) return a < b ? -1 : 1;
  // Only the key is tested for 0:0:0, not the entry. attachVerse refuses such a verse, so the
  // wildcard serves lookups and is not inserted from there.
  if (equal(verseIn(key), VerseRef{0, 0, 0})) return 0;
  return compareVerses(verseIn(key), verseIn(entry));
}

// tolvar.spx: the zero-terminated subject at offset 5, byte by byte as
// unsigned values.
int compareBySubject(const std::uint8_t* key, const std::uint8_t* entry) {
  // Starting at 5 leaves the note in bytes 1 to 4 out of the comparison, so a lookup can pass note
  // 0. For "ab" against "abc" the first difference is the key's zero against 'c', giving -1.
  for (std::size_t i = 5; i < kSubjectKeySize; ++i) {
    if (key[i] != entry[i]) return key[i] < entry[i] ? -1 : 1;
    // The two bytes are equal here, so both subjects end at this zero; whatever follows it in the
    // entry does not count.
    if (key[i] == 0) return 0;
  }
  return 0;
}

struct VerseKey {
  std::uint8_t bytes[kVerseKeySize] = {};
  VerseKey(const VerseRef& verse, NotePosition note) {
    bytes[1] = verse.book;
    bytes[2] = verse.chapter;
    bytes[3] = verse.verse;
    storeU32(bytes + 4, static_cast<std::uint32_t>(note));
  }
};

// Bytes beyond the subject stay zero, which supplies the terminator compareBySubject stops at. A
// longer subject is cut silently, so callers check its length before building a key.
struct SubjectKey {
  std::uint8_t bytes[kSubjectKeySize] = {};
  SubjectKey(NotePosition note, std::string_view subject) {
    storeU32(bytes + 1, static_cast<std::uint32_t>(note));
    std::memcpy(bytes + 5, subject.data(), std::min(subject.size(), kMaxSubjectLength));
  }
};

// The subject inside a SubjectKey (at most 39 characters, up to its zero).
std::string_view subjectIn(const std::uint8_t* entry) {
  // The length is bounded because an entry read from a file may lack its zero; checkFiles looks
  // for that case separately.
  const char* text = reinterpret_cast<const char*>(entry + 5);
  return std::string_view(text, strnlen(text, kMaxSubjectLength));
}

// A subject a SubjectKey holds whole: at most 39 characters, no zero byte
// (the key ends at its first zero).
bool keyHolds(std::string_view subject) {
  return subject.size() <= kMaxSubjectLength && subject.find('\0') == std::string_view::npos;
}

// Only lower bounds apply to chapter and verse; the book is also held to the table size. Keeping
// 0:0:0 out of the indexes is what leaves it free as compareByNote's wildcard.
bool realVerse(const VerseRef& v) {
  return v.book >= 1 && v.book <= kBookTableSize && v.chapter >= 1 && v.verse >= 1;
}

}  // namespace

bool acceptableSubject(std::string_view subject) {
  if (subject.empty() || !keyHolds(subject)) return false;
  const auto first = static_cast<unsigned char>(subject.front());
  return first > ' ' && first != 0x7F;
}

NoteStore::~NoteStore() { closeStore(); }

// Batches may nest: only the outermost one, bringing the depth to 0, settles. The depth is lowered
// before the call so that settle takes its syncing branch. A failure cannot be returned from here;
// it shows in the store's state and in the notice.
NoteStore::SyncBatch::~SyncBatch() {
  if (--store_.batchDepth_ == 0) (void)store_.settle(Writes::made);
}

std::string NoteStore::path(const char* name) const { return folder_ + "/" + name; }

std::array<std::string, kJournalFiles> NoteStore::journalPaths() const {
  // The order is that of the heaps handed to journal_.watch in openStore; change the two lists
  // together.
  return {path(kVerseIndexName), path(kNoteIndexName), path(kSubjectIndexName), path(kNoteDataName)};
}

bool NoteStore::openStore(const std::string& folder, HeapAccess access) {
  closeStore();
  folder_ = folder.empty() ? "." : folder;
  access_ = access;
  empty_ = false;
  struct Opening {
    PageTreeFile* index;
    const char* name;
    std::uint16_t entrySize;
    EntryCompare compare;
  };
  const Opening indexes[] = {{&byVerse_, kVerseIndexName, kVerseKeySize, compareByVerse},
                             {&byNote_, kNoteIndexName, kVerseKeySize, compareByNote},
                             {&bySubject_, kSubjectIndexName, kSubjectKeySize, compareBySubject}};
  // A change the last program left unfinished is undone before anything is
  // read. Files another store holds open are its own business: the opening
  // below then says they are in use.
  int repairError = 0;
  if (StoreJournal::recover(folder_, journalPaths(), repairError) == JournalRecovery::failed) {
    state_ = StoreState::failed;
    notice().message(std::string("The notes could not be repaired: ") + std::strerror(repairError));
    return false;
  }
  std::vector<const char*> missing, present;
  auto opened = [&](HeapOpen result, const char* name) {
    switch (result) {
      case HeapOpen::opened:
        present.push_back(name);
        return true;
      case HeapOpen::missing:
        missing.push_back(name);
        return true;
      case HeapOpen::inUse:
        notice().message("The notes are in use by another program");
        state_ = StoreState::inUse;
        return false;
      case HeapOpen::badReserve:
        state_ = StoreState::damaged;
        return false;
      case HeapOpen::notCreated:
        if (access == HeapAccess::readOnly) notice().message("The notes database could not be read");
        state_ = StoreState::notCreated;
        return false;
    }
    return false;
  };
  for (const Opening& o : indexes) {
    if (!opened(o.index->openIndex(path(o.name), o.entrySize, o.compare, access), o.name)) {
      closeFiles(false);
      return false;
    }
  }
  if (!opened(data_.openHeap(path(kNoteDataName), 0, access), kNoteDataName)) {
    closeFiles(false);
    return false;
  }
  if (!missing.empty()) {
    if (present.empty()) {
      // Nothing here yet: a database without notes.
      empty_ = true;
      state_ = StoreState::open;
      return true;
    }
    closeFiles(false);
    state_ = StoreState::damaged;
    notice().message(std::string("The notes database is damaged: ") + missing.front());
    return false;
  }
  std::string file, problem;
  state_ = StoreState::open;
  if (!checkFiles(file, problem)) {
    closeFiles(false);
    state_ = StoreState::damaged;
    notice().message("The notes database is damaged: " + file);
    return false;
  }
  if (access == HeapAccess::readWrite) {
    journal_.watch(folder_, {&byVerse_.heap(), &byNote_.heap(), &bySubject_.heap(), &data_}, journalPaths());
    // A new database's first bytes reach the disk at once.
    if (!settle(Writes::made)) return false;
  }
  return true;
}

int NoteStore::closeFiles(bool writeBack) {
  // A change still going on when the files are given up is undone once
  // they are closed (the undoing takes them for itself); when that fails
  // too, the next open undoes it.
  const bool unfinished = journal_.active() || unrecovered_;
  journal_.release();
  held_ = false;
  unrecovered_ = false;
  repairReported_ = false;
  int error = 0;
  if (writeBack) {
    data_.closeHeap();
    error = data_.failure();
    for (PageTreeFile* index : {&bySubject_, &byNote_, &byVerse_}) {
      const int failure = index->closeIndex();
      if (error == 0) error = failure;
    }
  } else {
    data_.abandon();
    for (PageTreeFile* index : {&bySubject_, &byNote_, &byVerse_}) {
      index->markDamaged();
      (void)index->closeIndex();
    }
  }
  if (unfinished) {
    int repairError = 0;
    (void)StoreJournal::recover(folder_, journalPaths(),
                                repairError);  // failing, it is left to the next open
  }
  return error;
}

void NoteStore::closeStore() {
  // This makes a second close harmless, which the destructor and openStore rely on. A damaged or
  // failed store does pass, and only ends up closed without being written.
  if (state_ == StoreState::closed) return;
  // A store that stopped being available has already said why; what it held
  // is not written over the files.
  bool writeBack = state_ == StoreState::open && access_ == HeapAccess::readWrite;
  int error = 0;
  // A batch's change still going on is finished first.
  if (writeBack && journal_.active() && !finishChange()) {
    // A file's own remembered error comes first, then errno, then EIO, so that the error is never
    // 0 and the loss is announced.
    error = firstFailure() != 0 ? firstFailure() : (errno != 0 ? errno : EIO);
    writeBack = false;
  }
  // An error from finishing the batch is kept over one from closing, as it is the earlier cause.
  if (const int closing = closeFiles(writeBack); error == 0) error = closing;
  state_ = StoreState::closed;
  empty_ = false;
  if (error != 0) notice().message(std::string("The notes could not be saved: ") + std::strerror(error));
}

bool NoteStore::writable() { return usable() && access_ == HeapAccess::readWrite; }

bool NoteStore::usable() {
  if (state_ == StoreState::failed && held_ && batchDepth_ == 0) (void)restore();
  return available();
}

bool NoteStore::recover() { return usable(); }

std::array<FileHandle, kJournalFiles> NoteStore::heldHandles() {
  return {byVerse_.heap().handle(), byNote_.heap().handle(), bySubject_.heap().handle(), data_.handle()};
}

bool NoteStore::putBackHeld() {
  if (!unrecovered_) return true;
  int error = 0;
  if (StoreJournal::recoverThrough(folder_, heldHandles(), error) == JournalRecovery::failed) {
    heldError_ = error;
    return false;
  }
  unrecovered_ = false;
  return true;
}

void NoteStore::holdFiles() {
  // Nothing the buffers still hold is written: the change they belong to is
  // put back at once, and the files are read afresh when the store comes
  // back. The handles, and with them the locks, stay.
  journal_.release();
  held_ = true;
  unrecovered_ = true;
  (void)putBackHeld();  // failing, the next operation tries again
}

bool NoteStore::restore() {
  bool reloaded = putBackHeld();
  if (reloaded) {
    reloaded = data_.reload();
    for (PageTreeFile* index : {&byVerse_, &byNote_, &bySubject_}) reloaded = index->reload() && reloaded;
    if (!reloaded) heldError_ = firstFailure() != 0 ? firstFailure() : EIO;
  }
  if (!reloaded) {
    if (!repairReported_) {
      repairReported_ = true;
      notice().message(std::string("The notes could not be repaired: ") +
                       std::strerror(heldError_ != 0 ? heldError_ : EIO));
    }
    return false;
  }
  held_ = false;
  repairReported_ = false;
  heldError_ = 0;
  state_ = StoreState::open;
  std::string file, problem;
  if (!checkFiles(file, problem)) {
    state_ = StoreState::damaged;
    notice().message("The notes database is damaged: " + file);
    closeFiles(false);
    return false;
  }
  journal_.watch(folder_, {&byVerse_.heap(), &byNote_.heap(), &bySubject_.heap(), &data_}, journalPaths());
  return true;
}

void NoteStore::becomeDamaged(const char* file) {
  if (!available()) return;
  // After a failed read or write, what looks damaged may be no more than the
  // bytes the call did not deliver or did not write: the failure is the news.
  if (!empty_) {
    if (const int error = firstFailure(); error != 0) {
      becomeFailed(error);
      return;
    }
  }
  state_ = StoreState::damaged;
  closeFiles(false);
  notice().message(std::string("The notes database is damaged: ") + file);
}

int NoteStore::firstFailure() {
  for (const BufferedFile* f :
       {static_cast<const BufferedFile*>(&byVerse_.heap()), static_cast<const BufferedFile*>(&byNote_.heap()),
        static_cast<const BufferedFile*>(&bySubject_.heap()), static_cast<const BufferedFile*>(&data_)}) {
    // Files are asked in a fixed order, so with several failures the verse index's error is the
    // one reported, and the data file's comes last.
    if (f->failed()) return f->failure();
  }
  return 0;
}

void NoteStore::becomeFailed(int error) {
  if (!available()) return;
  state_ = StoreState::failed;
  // The files are seen to before the message waits for its key.
  if (access_ == HeapAccess::readWrite && !empty_)
    holdFiles();
  else
    closeFiles(false);
  notice().message(std::string("The notes could not be saved: ") + std::strerror(error != 0 ? error : EIO));
}

// After an operation: anything found damaged or failed makes the store
// unavailable; otherwise a change reaches the disk (at the end of a batch).
// An operation that only read leaves the disk alone: syncing four unchanged
// files after every lookup costs a round trip to the disk each time.
bool NoteStore::settle(Writes writes) {
  // An empty store has no open files, so there is nothing to examine or sync.
  if (!available() || empty_) return available();
  struct Named {
    bool damaged;
    const char* name;
  };
  for (Named n : {Named{byVerse_.damaged(), kVerseIndexName}, Named{byNote_.damaged(), kNoteIndexName},
                  Named{bySubject_.damaged(), kSubjectIndexName}, Named{data_.damaged(), kNoteDataName}}) {
    // Damage is looked at before failures, but becomeDamaged itself turns to becomeFailed when a
    // file has a failed call behind it.
    if (n.damaged) {
      becomeDamaged(n.name);
      return false;
    }
  }
  if (writes == Writes::made && access_ == HeapAccess::readWrite) {
    if (batchDepth_ > 0) {
      // Inside a batch the files are written without a sync or commit. The journal must hold the
      // old bytes before the write-backs below replace them, or an interrupted batch could not be
      // undone.
      if (!keepOldBytes()) {
        becomeFailed(errno);
        return false;
      }
      byVerse_.writeBack();
      byNote_.writeBack();
      bySubject_.writeBack();
      data_.flush();
    } else if (!finishChange()) {
      // Picked up before becomeFailed closes the files. Without a file failure, errno is what the
      // journal's call left.
      const int error = firstFailure();
      becomeFailed(error != 0 ? error : errno);
      return false;
    }
  }
  // Catches a write that failed in the batch branch and, for lookups, a read that failed. Results
  // obtained through such a read are discarded by the callers when settle returns false.
  if (const int error = firstFailure(); error != 0) {
    becomeFailed(error);
    return false;
  }
  return true;
}

// Must run before an operation's first write. A journal already active belongs to the running
// batch, so all its operations form one change that is undone or committed as a whole.
bool NoteStore::beginChange() {
  if (journal_.active()) return true;
  // Cleared so that becomeFailed does not report an error left over from some earlier call.
  errno = 0;
  if (journal_.begin()) return true;
  becomeFailed(errno);
  return false;
}

bool NoteStore::keepOldBytes() {
  // Without an active change there is nothing to undo. Otherwise each index's cached page is
  // placed first, so that it is among the pending writes whose old bytes are kept.
  if (!journal_.active()) return true;
  byVerse_.placeCachedPage();
  byNote_.placeCachedPage();
  bySubject_.placeCachedPage();
  errno = 0;
  return journal_.keepPending();
}

// The order carries the guarantee: old bytes kept, four files synced, failures checked, then the
// commit. Interrupted before the commit, the change is undone at the next open; after it, the
// change stands.
bool NoteStore::finishChange() {
  if (!keepOldBytes()) return false;
  (void)byVerse_.sync();
  (void)byNote_.sync();
  (void)bySubject_.sync();
  (void)data_.sync();
  // The results of the sync calls are ignored because the files remember their failures; this one
  // test covers all four and keeps a failed change from being committed.
  if (firstFailure() != 0) return false;
  errno = 0;
  return journal_.commit();
}

// A note record starts with the 4-byte position of its text record and a 2-byte attachment count.
// The text record holds a length byte, the subject, a 2-byte text length and the text. Each size
// is checked against its record before the bytes are read. After false, records may be partly
// filled.
bool NoteStore::readNoteRecords(NotePosition note, NoteRecords& records, std::string* text) {
  records = NoteRecords{};
  // recordSize gives -1 for an impossible position, so the one comparison covers that and a record
  // that is too small.
  if (note <= 0 || data_.recordSize(note) < kNoteHeaderSize) return false;
  data_.seek(note, 0);
  records.textRecord = static_cast<std::int32_t>(readU32(data_));
  records.attachments = readU16(data_);
  const std::int32_t size = data_.recordSize(records.textRecord);
  // Three bytes are the least a text record needs: the subject's length byte and the two of the
  // text length.
  if (size < 3) return false;
  data_.seek(records.textRecord, 0);
  std::uint8_t length = 0;
  data_.read(&length, 1);
  // The first test protects the characters buffer, the second keeps the subject and text length
  // inside the record. A length of 5 needs at least 8 bytes.
  if (length > kMaxSubjectLength || std::int32_t{length} + 3 > size) return false;
  char characters[kSubjectBufferSize];
  data_.read(characters, length);
  records.subject.assign(characters, length);
  const std::uint16_t textLength = readU16(data_);
  // For a subject of 5 and a text of 20 characters, the record must hold 5 + 3 + 20 = 28 bytes.
  if (std::int32_t{length} + 3 + textLength > size) return false;
  if (text) {
    text->resize(textLength);
    data_.read(text->data(), textLength);
  }
  return true;
}

bool NoteStore::readRecord(NotePosition note, std::string& subject, std::string* text) {
  subject.clear();
  if (text) text->clear();
  if (!usable() || empty_) return false;
  NoteRecords records;
  if (!readNoteRecords(note, records, text)) {
    if (text) text->clear();
    becomeDamaged(kNoteDataName);
    return false;
  }
  subject = std::move(records.subject);
  return settle(Writes::none);
}

NotePosition NoteStore::findSubject(std::string_view subject) {
  // A key holds 39 characters up to its zero: a longer subject, or one with
  // a zero inside, would find a note whose subject is only its beginning.
  if (!usable() || empty_ || !keyHolds(subject)) return 0;
  SubjectKey key(0, subject);
  const std::int32_t found = bySubject_.find(key.bytes);
  NotePosition note = found > 0 ? static_cast<NotePosition>(loadU32(bySubject_.current() + 1)) : 0;
  return settle(Writes::none) ? note : 0;
}

StoreResult NoteStore::storeNote(std::string_view subject, std::string_view text) {
  if (!writable()) return StoreResult::failed;
  if (!keyHolds(subject) || text.size() > kMaxStoredTextLength) return StoreResult::refused;
  NotePosition note = findSubject(subject);
  if (!available()) return StoreResult::failed;
  // A note of a subject tolvar would not make (a database written by another
  // program) keeps taking texts; new notes need a subject tolvar accepts.
  if (note == 0 && !acceptableSubject(subject)) return StoreResult::refused;
  if (!beginChange()) return StoreResult::failed;
  if (note != 0) {
    data_.seek(note, 0);
    const auto oldText = static_cast<std::int32_t>(readU32(data_));
    if (!data_.release(oldText)) {
      becomeDamaged(kNoteDataName);
      return StoreResult::failed;
    }
  } else {
    note = data_.allocate(kNoteHeaderSize);
    if (note == 0) {
      if (data_.damaged()) becomeDamaged(kNoteDataName);
      if (available()) becomeFailed(EFBIG);
      return StoreResult::failed;
    }
    const std::uint8_t zero[2] = {};
    data_.seek(note + 4, 0);
    data_.write(zero, 2);
    SubjectKey key(note, subject);
    if (!bySubject_.insert(key.bytes)) {
      (void)settle(Writes::none);
      if (available()) becomeFailed(EFBIG);
      return StoreResult::failed;
    }
  }
  const auto length = static_cast<std::uint8_t>(subject.size());
  const auto textLength = static_cast<std::uint16_t>(text.size());
  const std::int32_t record = data_.allocate(std::int32_t{length} + textLength + 5);
  if (record == 0) {
    if (data_.damaged()) becomeDamaged(kNoteDataName);
    if (available()) becomeFailed(EFBIG);
    return StoreResult::failed;
  }
  data_.seek(record, 0);
  data_.write(&length, 1);
  data_.write(subject.data(), length);
  std::uint8_t bytes[4];
  storeU16(bytes, textLength);
  data_.write(bytes, 2);
  data_.write(text.data(), textLength);
  storeU32(bytes, static_cast<std::uint32_t>(record));
  data_.seek(note, 0);
  data_.write(bytes, 4);
  return settle(Writes::made) ? StoreResult::stored : StoreResult::failed;
}

bool NoteStore::readNote(NotePosition note, std::string* text, std::string& subject) {
  // 0 is no note (what findSubject gives for an unknown subject), not a
  // damaged one.
  if (note == 0) {
    subject.clear();
    if (text) text->clear();
    return false;
  }
  return readRecord(note, subject, text);
}

// subject goes in as the search term and comes back as stored in the note; when loading fails,
// both strings come back empty.
bool NoteStore::loadNote(std::string& subject, std::string& text) {
  const NotePosition note = findSubject(subject);
  if (note == 0 || !readRecord(note, subject, &text)) {
    subject.clear();
    text.clear();
    return false;
  }
  return true;
}

bool NoteStore::attachBySubject(const VerseRef& verse, std::string_view subject) {
  return attachVerse(findSubject(subject), verse);
}

// One attachment lives in three places, the two verse indexes and the note's count, which must
// change together. False also covers a pair that is already there, which leaves the store open and
// unchanged.
bool NoteStore::attachVerse(NotePosition note, const VerseRef& verse) {
  // A key for a verse outside the tables would fail the check of the files.
  if (note == 0 || !realVerse(verse) || !writable() || empty_) return false;
  VerseKey key(verse, note);
  const std::int32_t found = byVerse_.find(key.bytes);
  for (std::int32_t i = 0; i < found; ++i) {
    // find leaves the cursor on the first match, so the first round looks at it without stepping.
    if (i > 0 && !byVerse_.next()) break;
    // The result is false either way; settle is still called so that damage met during the walk is
    // acted on.
    if (noteIn(byVerse_.current()) == note) return settle(Writes::none) && false;
  }
  if (!settle(Writes::none)) return false;
  data_.seek(note + 4, 0);
  const std::uint16_t attached = readU16(data_);
  // The count has 16 bits, and one more than 65535 would wrap to 0. The test comes before
  // beginChange, so nothing has to be undone.
  if (attached == UINT16_MAX || !beginChange()) return false;
  // If the second insert fails, the first has already been made; the failure path closes the
  // files, and the active journal undoes both.
  if (!byVerse_.insert(key.bytes) || !byNote_.insert(key.bytes)) {
    (void)settle(Writes::none);
    if (available()) becomeFailed(EFBIG);
    return false;
  }
  std::uint8_t bytes[2];
  storeU16(bytes, attached + 1u);
  data_.seek(note + 4, 0);
  data_.write(bytes, 2);
  return settle(Writes::made);
}

bool NoteStore::detachVerse(const VerseRef& verse, std::string_view subject) {
  if (!writable() || empty_) return false;
  const NotePosition note = findSubject(subject);
  if (note == 0) return false;
  VerseKey key(verse, note);
  const std::int32_t found = byVerse_.find(key.bytes);
  bool held = false;
  // Stopping as soon as held is set leaves the cursor on the wanted pair, the one
  // byVerse_.remove() below takes out. Do not move that cursor in between.
  for (std::int32_t i = 0; i < found && !held; ++i) {
    if (i > 0 && !byVerse_.next()) break;
    held = noteIn(byVerse_.current()) == note;
  }
  if (!held) return settle(Writes::none) && false;
  if (!beginChange()) return false;
  // The key names note and verse, so the note index must hold exactly one match.
  if (!byVerse_.remove() || byNote_.find(key.bytes) != 1 || !byNote_.remove()) {
    // The two indexes may disagree while each is sound in itself; marking one damaged makes settle
    // close the store.
    if (!byVerse_.damaged() && !byNote_.damaged()) byNote_.markDamaged();
    (void)settle(Writes::none);
    return false;
  }
  data_.seek(note + 4, 0);
  const std::uint16_t attached = readU16(data_);
  // A pair was just found, so a count of 0 contradicts the indexes and would wrap when lowered.
  if (attached == 0) {
    becomeDamaged(kNoteDataName);
    return false;
  }
  std::uint8_t bytes[2];
  storeU16(bytes, attached - 1u);
  data_.seek(note + 4, 0);
  data_.write(bytes, 2);
  // Going from 1 to 0 removes the text record, the note record and the subject entry. A note that
  // was stored but never attached also has count 0, yet stays, since this runs only on a detach.
  if (attached - 1 == 0) {
    // The last verse went: the note goes with it.
    data_.seek(note, 0);
    const auto textRecord = static_cast<std::int32_t>(readU32(data_));
    SubjectKey subjectKey(note, subject);
    if (!data_.release(textRecord) || !data_.release(note)) {
      becomeDamaged(kNoteDataName);
      return false;
    }
    if (bySubject_.find(subjectKey.bytes) != 1 || !bySubject_.remove()) {
      bySubject_.markDamaged();
      (void)settle(Writes::none);
      return false;
    }
  }
  return settle(Writes::made);
}

std::int32_t NoteStore::countNotesAtVerse(const VerseRef& verse) {
  if (!usable() || empty_) return 0;
  VerseKey key(verse, 0);
  const std::int32_t found = byVerse_.find(key.bytes);
  return settle(Writes::none) ? found : 0;
}

std::int32_t NoteStore::countVersesOfNote(std::string_view subject) {
  const NotePosition note = findSubject(subject);
  if (!usable() || empty_ || note == 0) return 0;
  VerseKey key(VerseRef{0, 0, 0}, note);
  const std::int32_t found = byNote_.find(key.bytes);
  return settle(Writes::none) ? found : 0;
}

std::vector<std::string> NoteStore::notesAtVerse(const VerseRef& verse) {
  std::vector<std::string> subjects;
  if (!usable() || empty_) return subjects;
  VerseKey key(verse, 0);
  const std::int32_t found = byVerse_.find(key.bytes);
  subjects.reserve(static_cast<std::size_t>(std::max<std::int32_t>(found, 0)));
  for (std::int32_t i = 0; i < found && available(); ++i) {
    if (i > 0 && !byVerse_.next()) break;
    std::string subject;
    if (!readRecord(noteIn(byVerse_.current()), subject, nullptr)) break;
    subjects.push_back(std::move(subject));
  }
  if (!settle(Writes::none)) subjects.clear();
  return subjects;
}

// Puts the subject index's cursor on the first subject in order, if any.
// The empty subject orders before every other, so its key finds the first
// entry whatever the subjects begin with.
void NoteStore::firstSubject() {
  SubjectKey none(0, "");
  bySubject_.find(none.bytes);
  if (!bySubject_.onEntry()) bySubject_.next();
}

std::vector<std::string> NoteStore::subjects() {
  std::vector<std::string> all;
  if (!usable() || empty_) return all;
  firstSubject();
  if (bySubject_.onEntry()) {
    do {
      all.emplace_back(subjectIn(bySubject_.current()));
    } while (bySubject_.next());
  }
  if (!settle(Writes::none)) all.clear();
  return all;
}

bool NoteStore::subjectAt(std::int32_t k, std::string& subject) {
  subject.clear();
  if (!usable() || empty_ || k < 0) return false;
  firstSubject();
  bool there = bySubject_.onEntry();
  for (std::int32_t i = 0; there && i < k; ++i) there = bySubject_.next();
  if (there) subject.assign(subjectIn(bySubject_.current()));
  return settle(Writes::none) && there;
}

std::vector<VerseRef> NoteStore::versesOfNote(std::string_view subject) {
  std::vector<VerseRef> verses;
  const NotePosition note = findSubject(subject);
  if (!usable() || empty_ || note == 0) return verses;
  VerseKey key(VerseRef{0, 0, 0}, note);
  const std::int32_t found = byNote_.find(key.bytes);
  verses.reserve(static_cast<std::size_t>(std::max<std::int32_t>(found, 0)));
  for (std::int32_t i = 0; i < found; ++i) {
    if (i > 0 && !byNote_.next()) break;
    verses.push_back(verseIn(byNote_.current()));
  }
  if (!settle(Writes::none)) verses.clear();
  return verses;
}

bool NoteStore::checkFiles(std::string& file, std::string& problem) {
  file.clear();
  problem.clear();
  if (state_ != StoreState::open) {
    problem = "the store is not open";
    return false;
  }
  if (empty_) return true;
  HeapMap dataMap;
  file = kNoteDataName;
  if (!checkHeap(data_, dataMap, problem)) return false;

  // Subjects: each names a note whose records are whole and say the same.
  std::map<NotePosition, std::uint16_t> attachments;  // note -> its attachment count
  std::set<std::int32_t> textRecords;
  std::string previous;
  bool first = true;
  HeapMap map;
  file = kSubjectIndexName;
  if (!checkHeap(bySubject_.heap(), map, problem)) return false;
  std::vector<std::pair<NotePosition, std::string>> notes;
  bool subjectsEnd = true;
  if (!checkTree(
          bySubject_, map,
          [&](const std::uint8_t* entry) {
            if (std::memchr(entry + 5, 0, kSubjectBufferSize) == nullptr) subjectsEnd = false;
            notes.emplace_back(static_cast<NotePosition>(loadU32(entry + 1)), std::string(subjectIn(entry)));
          },
          problem)) {
    return false;
  }
  if (!subjectsEnd) {
    problem = "a subject has no end";
    return false;
  }
  for (const auto& [note, subject] : notes) {
    file = kSubjectIndexName;
    if (!first && subject == previous) {
      problem = "the subject \"" + subject + "\" is there twice";
      return false;
    }
    // Any subject a key can hold is read, also those tolvar does not make
    // (empty, beginning with a space or a control character): a database
    // written by another program may have them.
    first = false;
    previous = subject;
    file = kNoteDataName;
    if (!dataMap.isRecord(note) || data_.recordSize(note) < kNoteHeaderSize || attachments.count(note)) {
      problem = "the note of \"" + subject + "\" is not a note record";
      return false;
    }
    NoteRecords records;
    if (!readNoteRecords(note, records, nullptr) || records.subject != subject) {
      problem = "the text record of \"" + subject + "\" does not fit it";
      return false;
    }
    if (!dataMap.isRecord(records.textRecord) || records.textRecord == note ||
        !textRecords.insert(records.textRecord).second) {
      problem = "the text of \"" + subject + "\" is not a record of its own";
      return false;
    }
    attachments[note] = records.attachments;
  }
  for (NotePosition note : textRecords) {
    if (attachments.count(note)) {
      file = kNoteDataName;
      problem = "a record is both a note and a text";
      return false;
    }
  }

  // Attachments: the same pairs in both verse indexes, each once, counted
  // in the notes' headers.
  std::vector<std::pair<NotePosition, VerseRef>> pairs[2];
  int which = 0;
  for (PageTreeFile* index : {&byVerse_, &byNote_}) {
    file = index == &byVerse_ ? kVerseIndexName : kNoteIndexName;
    if (!checkHeap(index->heap(), map, problem)) return false;
    bool fine = true;
    if (!checkTree(
            *index, map,
            [&](const std::uint8_t* entry) {
              const VerseRef verse = verseIn(entry);
              const NotePosition note = noteIn(entry);
              if (!realVerse(verse) || !attachments.count(note)) fine = false;
              pairs[which].emplace_back(note, verse);
            },
            problem)) {
      return false;
    }
    if (!fine) {
      problem = "an entry names no verse or no note";
      return false;
    }
    ++which;
  }
  auto byNoteThenVerse = [](const std::pair<NotePosition, VerseRef>& a,
                            const std::pair<NotePosition, VerseRef>& b) {
    return a.first != b.first ? a.first < b.first : less(a.second, b.second);
  };
  for (auto& list : pairs) std::sort(list.begin(), list.end(), byNoteThenVerse);
  file = kNoteIndexName;
  if (pairs[0] != pairs[1]) {
    problem = "the verses of the notes differ from the notes of the verses";
    return false;
  }
  std::map<NotePosition, std::uint16_t> counted;
  for (std::size_t i = 0; i < pairs[0].size(); ++i) {
    if (i > 0 && pairs[0][i] == pairs[0][i - 1]) {
      problem = "a note is attached to a verse twice";
      return false;
    }
    ++counted[pairs[0][i].first];
  }
  file = kNoteDataName;
  for (const auto& [note, count] : attachments) {
    auto it = counted.find(note);
    if ((it == counted.end() ? 0 : it->second) != count) {
      problem = "a note's attachment count is not the number of its verses";
      return false;
    }
  }
  file.clear();
  return true;
}

}  // namespace tolvar
