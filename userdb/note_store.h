// NoteStore: the user's notes in four files of the folder tolvar runs in. A
// note is a subject (unique, at most 39 characters, case matters) and a text,
// attached to one or more verses; a verse carries any number of notes. The
// data file holds the notes' records, and three index files the keys:
//
//   tolvar.dat  FileHeap, reserve 0: note header and note text records
//   tolvar.idx  PageTreeFile of VerseKeys by verse (notes of a verse, the
//               most recently attached first)
//   tolvar.sbx  PageTreeFile of VerseKeys by note, then verse (verses of a
//               note in canonical order; a key with verse 0:0:0 matches
//               every verse of its note)
//   tolvar.spx  PageTreeFile of SubjectKeys by the subject's bytes
//   tolvar.jnl  while a change is being made: what it writes over
//
// Records in tolvar.dat (little-endian). A note is known by the position of
// its header record:
//
//   note header, 6 data bytes     note text, L + T + 5 data bytes allocated
//   0  4  position of the text    0      1  L, the subject's length
//   4  2  attachment count        1      L  the subject, no terminator
//                                 1+L    2  T, the text's length
//                                 3+L    T  the text (lines end CR LF)
//
// Index entries:
//
//   VerseKey, 8 bytes             SubjectKey, 45 bytes
//   0  1  not interpreted (0)     0  1  not interpreted (0)
//   1  3  book, chapter, verse    1  4  the note's header position
//   4  4  the note's position     5  40 the subject, zero-terminated
//
// Worked example: "Grace" (text "Ab" CR LF) stored in a new database and
// attached to John 3:16 gives, in tolvar.dat (16 bytes when new), a header
// record at 24 (block at 16: 06 00 00 00, 00 00 00 00; data 26 00 00 00 01
// 00, since the text record's data follows at 38) and the text record at 38
// (block at 30: 0E 00 00 00, 00 00 00 00; data 05 'G' 'r' 'a' 'c' 'e' 04 00
// 'A' 'b' 0D 0A, then two unused bytes); tolvar.idx and tolvar.sbx each get the VerseKey
// 00 2B 03 10 18 00 00 00 (book 43, chapter 3, verse 16, note 24), and
// tolvar.spx the SubjectKey 00 18 00 00 00 'G' 'r' 'a' 'c' 'e' 00 ...
//
// Invariants: every note has one SubjectKey; for each verse V a note N is
// attached to there is one VerseKey (V, N) in tolvar.idx and one in
// tolvar.sbx, and N's attachment count equals the number of such pairs; a
// note is attached to a verse at most once; a note that loses its last verse
// is deleted.
//
// The store never trusts its files. Opening walks all four (checkFiles) and
// refuses a database that breaks the invariants; any operation that finds
// damage makes the store unavailable for the rest of the run, with one
// message, and nothing more is written to the files then. A read or write
// that fails makes it unavailable with one message too, but the store keeps
// its files open and locked, puts them back as they were before the change,
// and comes back at the next operation when it can (recover). Every operation that changes the store ends by
// writing its bytes and pages through to the disk, so a program stopped between two operations loses nothing.
// The files are locked while the store is open: exclusively for reading and writing, shared for reading only.
//
// Each change is all or nothing: the journal tolvar.jnl (userdb/
// store_journal.h) keeps what the change writes over until the change is on
// the disk. A change that fails is undone at once; one cut off by a kill or a
// lost power is undone when the files are next opened, so the database always
// reads as before the change or after it. A SyncBatch is one change.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/verse_ref.h"
#include "userdb/file_heap.h"
#include "userdb/page_tree_file.h"
#include "userdb/store_journal.h"

namespace tolvar {

// The position of a note's header record in tolvar.dat; 0 is no note.
using NotePosition = std::int32_t;

constexpr std::size_t kMaxSubjectLength = 39;
constexpr std::size_t kSubjectBufferSize = kMaxSubjectLength + 1;
constexpr std::uint16_t kVerseKeySize = 8;
constexpr std::uint16_t kSubjectKeySize = 45;
constexpr std::int32_t kNoteHeaderSize = 6;
// The text length is a 16-bit field.
constexpr std::size_t kMaxStoredTextLength = 65535;
// The open note's text buffer, with the zero that ends its text: the longest
// text the program edits, imports or shows is one byte shorter.
constexpr std::size_t kNoteBufferSize = 16384;
constexpr std::size_t kMaxNoteTextLength = kNoteBufferSize - 1;

// The files, in the order the store opens them.
constexpr const char* kVerseIndexName = "tolvar.idx";
constexpr const char* kNoteIndexName = "tolvar.sbx";
constexpr const char* kSubjectIndexName = "tolvar.spx";
constexpr const char* kNoteDataName = "tolvar.dat";

// Why a store is not available.
enum class StoreState {
  closed,      // not opened yet, or closed
  open,        // usable
  notCreated,  // a file could not be opened or created
  inUse,       // another program (a tolvar, tolvar-index notes) holds the files
  damaged,     // a file breaks the invariants
  failed,      // a read or write of the files failed
};

// clang-format off
// What became of a storeNote.
enum class [[nodiscard]] StoreResult {
  stored,   // the note is in the files
  refused,  // the subject or the text cannot be stored; nothing changed
  failed,   // the store is not available, or became unavailable now
};
// clang-format on

// A subject tolvar gives a new note (storeNote keeps others it finds): 1 to 39 characters, beginning with
// neither a space nor a control character, with no zero byte.
bool acceptableSubject(std::string_view subject);

class NoteStore {
 public:
  NoteStore() = default;
  NoteStore(const NoteStore&) = delete;
  NoteStore& operator=(const NoteStore&) = delete;
  // Closes the store if it is open.
  ~NoteStore();

  // Opens the four files in folder: tolvar.idx, tolvar.sbx, tolvar.spx, then
  // tolvar.dat, creating the missing ones (readWrite), and checks them. A
  // change left unfinished in the journal is undone first, whatever the
  // access. On failure shows one message ("Fatal error: workfile not
  // created", "The notes are in use by another program", "The notes database
  // is damaged: <file>", or "The notes could not be repaired: <reason>" when
  // an unfinished change cannot be undone), closes what it opened without
  // writing to it, and returns false. readOnly never creates a file: a folder
  // without any of the four holds no notes (opened, empty); one with only
  // some of them is damaged.
  bool openStore(const std::string& folder = ".", HeapAccess access = HeapAccess::readWrite);
  // Closes tolvar.dat, then the indexes (tolvar.spx, tolvar.sbx, tolvar.idx).
  // An open store that reads and writes writes them back first; when a call
  // on them fails then, shows "The notes could not be saved: <reason>".
  void closeStore();
  bool available() const { return state_ == StoreState::open; }
  StoreState state() const { return state_; }
  // A store whose change failed keeps its files open and locked, and puts
  // them back as they were before the change (at once, or when it next
  // can). recover brings it back into use: what is left to put back is put
  // back, the files are read afresh and checked. Every operation does so
  // first, outside a batch; when it cannot yet, "The notes could not be
  // repaired: <reason>" is shown once. True when the store is available.
  bool recover();
  // The failed store still holds its files.
  bool holdsFailedFiles() const { return held_; }

  // The note with this subject, or 0.
  NotePosition findSubject(std::string_view subject);
  // Creates the note (with no verse attached) or replaces the text of the
  // note with this subject. Refused: a text longer than the format holds, a
  // new note whose subject acceptableSubject refuses, or a subject no key
  // can hold (longer than 39 characters, or with a zero byte).
  StoreResult storeNote(std::string_view subject, std::string_view text);
  // The subject and, if text is given, the text of a note. False (both
  // empty) for note 0, when the note's records are damaged (the store is
  // then unavailable) or when it is not available.
  bool readNote(NotePosition note, std::string* text, std::string& subject);
  // Finds the note named by subject and reads its text; when there is none,
  // both become empty and the result is false.
  bool loadNote(std::string& subject, std::string& text);

  // Attaches the note with this subject to verse: attachVerse(findSubject(subject), verse).
  bool attachBySubject(const VerseRef& verse, std::string_view subject);
  // False when note is 0, verse is none of the tables' (book 1 to 66,
  // chapter and verse from 1), the note is already attached to verse, or the
  // store is not available.
  bool attachVerse(NotePosition note, const VerseRef& verse);
  // Detaches the note with this subject from verse; false when it is not
  // attached there. The note is deleted with its last verse.
  bool detachVerse(const VerseRef& verse, std::string_view subject);

  // The queries answer with values and keep nothing between calls. Each
  // answers nothing (0, empty) when the store is not available or becomes
  // unavailable while it reads (damage found, a read that failed).

  // The number of notes attached to verse.
  std::int32_t countNotesAtVerse(const VerseRef& verse);
  // The number of verses the note with this subject is attached to.
  std::int32_t countVersesOfNote(std::string_view subject);
  // The subjects of the notes attached to verse, the most recently attached
  // first. A note whose records are damaged makes the store unavailable.
  std::vector<std::string> notesAtVerse(const VerseRef& verse);
  // The verses the note with this subject is attached to, in canonical order.
  std::vector<VerseRef> versesOfNote(std::string_view subject);
  // Every subject, in subject order.
  std::vector<std::string> subjects();
  // The k-th subject (from 0) in subject order; false beyond the last.
  bool subjectAt(std::int32_t k, std::string& subject);

  // Walks all four files and checks every invariant above. False with the
  // file's name and a description of the first fault. Does not change the
  // store's state.
  bool checkFiles(std::string& file, std::string& problem);

  // Makes a run of many changes (an import) one change: the writing through
  // to the disk waits until the scope ends, and if any of them fails, all
  // are undone. The bytes still reach the files at the end of each
  // operation, and the disk at the end of the scope.
  class SyncBatch {
   public:
    explicit SyncBatch(NoteStore& store) : store_(store) { ++store_.batchDepth_; }
    ~SyncBatch();
    SyncBatch(const SyncBatch&) = delete;
    SyncBatch& operator=(const SyncBatch&) = delete;

   private:
    NoteStore& store_;
  };

 private:
  // What a note's two records in tolvar.dat hold.
  struct NoteRecords {
    std::int32_t textRecord = 0;
    std::uint16_t attachments = 0;
    std::string subject;
  };
  // Whether an operation wrote to the files.
  enum class Writes { none, made };

  // Reads the note's header and text records (the text too, when asked for)
  // without judging the store: false when either is not a whole record of
  // the data file or its lengths run past its record.
  bool readNoteRecords(NotePosition note, NoteRecords& records, std::string* text);
  // readNoteRecords for an operation: damaged records make the store
  // unavailable.
  bool readRecord(NotePosition note, std::string& subject, std::string* text);
  // The end of every operation: damage found or a failed call makes the
  // store unavailable (one message); what an operation that made writes
  // holds is written back and synced (at the end of a batch: only written
  // back). True when the store is still available.
  bool settle(Writes writes);
  // Before an operation's first write: starts the change in the journal,
  // unless a batch's change is going on. False (the store is then failed)
  // when the journal cannot be made.
  bool beginChange();
  // Has the four files write through to the disk and ends the change in the
  // journal; false when a call failed (the change is then left to be undone).
  bool finishChange();
  // During a change: places the indexes' cached pages in their buffers and
  // has the journal keep what every buffer will write over, with one sync of
  // the journal. False, with errno set, when that fails.
  bool keepOldBytes();
  bool writable();
  // available(), once a failed store that holds its files was brought back
  // when it can be (outside a batch).
  bool usable();
  // After a failed change: the buffers are dropped unwritten, the journal
  // let go, and the change put back through the store's own handles.
  void holdFiles();
  // Puts back the change of a held store's journal; false when that failed
  // (heldError_ then tells why).
  bool putBackHeld();
  // A held store comes back: its change put back, its files read afresh and
  // checked, the journal watching again.
  bool restore();
  std::array<FileHandle, kJournalFiles> heldHandles();
  void becomeDamaged(const char* file);
  void becomeFailed(int error);
  // The errno of the first failed call on any of the four files, or 0.
  int firstFailure();
  // The errno of the first failed call on the files while writing back, or 0.
  int closeFiles(bool writeBack);
  std::string path(const char* name) const;
  std::array<std::string, kJournalFiles> journalPaths() const;
  void firstSubject();

  PageTreeFile byVerse_;
  PageTreeFile byNote_;
  PageTreeFile bySubject_;
  FileHeap data_;
  StoreJournal journal_;
  StoreState state_ = StoreState::closed;
  HeapAccess access_ = HeapAccess::readWrite;
  bool empty_ = false;  // readOnly, and none of the files exists
  std::string folder_;
  int batchDepth_ = 0;
  // A failed store that keeps its files; the change to put back is still in
  // the journal; the failure to repair was shown; why it last failed.
  bool held_ = false;
  bool unrecovered_ = false;
  bool repairReported_ = false;
  int heldError_ = 0;
};

}  // namespace tolvar
