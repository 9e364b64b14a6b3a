// UserDatabase: the notes commands of the Data menu. It owns the note store,
// the open note (its subject, its text buffer and the note editor over it) and
// the pick list last shown by the Notes or Verse command. At most one note is
// open at a time; its text reaches the store lazily: when the note is closed
// or replaced, before Attach and Delete, before a note is chosen from a list,
// when the program asks for the text (noteText) and when the object goes.
//
// Nothing typed into a note is lost when the store fails it: the note stays
// open and pending (its text, and for a new note its first verse), its title
// says "not stored", and it is stored again whenever it is left, before the
// menu's lists and changes, on leaving the menu and at the end. A note that
// still cannot be stored at the end is written to a file of its own beside
// the database (rescueFileName), named in the closing words.
//
// The object sees the program around it only through NotesHost: the key
// readers, the current verse and the browsing display. Messages, questions,
// prompts, pick lists and help come from the ui toolkit.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/memory.h"
#include "core/verse_ref.h"
#include "editor/text_editor.h"
#include "search/verse_item.h"
#include "ui/keys.h"
#include "ui/pick_list.h"
#include "userdb/note_store.h"

namespace tolvar {

constexpr char kNotesMenuLine[] = "<Esc> Create Edit Delete Attach Notes Verse List Find Help";
constexpr char kNotesHelpTopic[] = "Data Mode";
constexpr char kSubjectPrompt[] = "Subject of note";
constexpr char kAllNotesWait[] = "Please Wait...";
// A note list grows with the notes stored, so it is charged to the program's
// memory account while it is kept, as the search lists are: each entry its
// item and room for its text (a subject, or a verse's reference). A list the
// account refuses is "Out of memory" and is not shown.
constexpr std::size_t kNoteListTextBytes = kSubjectBufferSize;
constexpr std::size_t kSubjectListEntryBytes = sizeof(TextItem) + kNoteListTextBytes;
constexpr std::size_t kVerseListEntryBytes = sizeof(VerseItem) + kNoteListTextBytes;
constexpr char kNoRoomForList[] = "Out of memory";

// What the notes commands need of the program.
class NotesHost {
 public:
  virtual ~NotesHost() = default;
  // The main quick-key reader: the menu's keys, the prompt's and the lists'.
  virtual KeySource& menuKeys() = 0;
  // The key source the note editor reads.
  virtual KeySource& editorKeys() = 0;
  // The current verse of the browsing display.
  virtual VerseRef& currentVerse() = 0;
  // Settles the current verse and shows it in the verse window.
  virtual void showCurrentVerse() = 0;
  // Selects the Data display: the note in the lower window while a note
  // editor exists, else the Browse display.
  virtual void showDataDisplay() = 0;
  // Performs a browsing key (by scan code); false for any other key.
  virtual bool browseKey(std::uint8_t scan) = 0;
  // The "Book Chapter:Verse" prompt for the current verse.
  virtual void askReference() = 0;
};

// What the cached pick list holds.
enum class AttachmentKind : std::uint8_t {
  notesOfVerse = 0,
  versesOfNote = 1,
};

// What the title of a note that is not stored yet adds to its subject.
constexpr char kNotStoredTitle[] = " - not stored";
// The file that keeps the text of a note that could not be stored: "note-",
// the subject with every character but ASCII letters, digits, "-" and "_"
// made "_", then "-2", "-3", ... when that name is taken, and ".txt".
constexpr char kRescuePrefix[] = "note-";
constexpr char kRescueExtension[] = ".txt";
// The name of the rescue file for subject, numbered from 2 when number is
// above 1: always one plain file name.
std::string rescueFileName(std::string_view subject, int number);

class UserDatabase {
 public:
  // Opens (creating when missing) the notes database in folder; on failure
  // the store shows why, once, and available() is false.
  explicit UserDatabase(NotesHost& host, const std::string& folder = ".");
  // Closes the note (storing its pending edits), then the store.
  ~UserDatabase();
  UserDatabase(const UserDatabase&) = delete;
  UserDatabase& operator=(const UserDatabase&) = delete;

  bool available() const { return store_.available(); }

  // The Data menu: keys from the main reader until Esc; browsing keys move
  // the current verse meanwhile.
  void notesMenu();

  // Stores the open note's text when it was changed since it was last stored
  // (and what a pending note still lacks).
  void saveNote();
  // saveNote, then the note editor and the text buffer go; the cached list
  // is no longer stale. False, with the note kept open, when it is pending
  // and could not be stored.
  bool closeNote();
  // The open note has edits (or, new, a verse) that are not in the store.
  bool notePending() const { return pendingText_ || pendingVerse_; }
  // saveNote, then the open note's text (zero-terminated), or null when
  // there is no text buffer.
  const char* noteText();
  // saveNote, then a fresh text buffer with the text of the note named by the
  // subject (both empty when the store has no such note).
  void reloadNote();
  // Opens the note named by the subject in a new note editor and shows it in
  // the Data display.
  void openNote();
  // saveNote, then attaches the open note to the current verse.
  void attachCurrentVerse();
  // The Notes (notes of the current verse) and Verse (verses of the open
  // note) commands: the list, reused while nothing changed; charged to the
  // memory account while it is kept (kSubjectListEntryBytes or kVerseListEntryBytes
  // an entry).
  void showAttachments(AttachmentKind kind);
  // The List command: every subject (kSubjectListEntryBytes an entry).
  void showAllNotes();

  // --- state, for the display and for tests ------------------------------
  // The open note's editor; a note is open exactly while there is one.
  TextEditor* noteEditor() const { return noteEditor_.get(); }
  const std::string& subject() const { return subject_; }
  const VerseRef& verse() const { return verse_; }
  bool hasTextBuffer() const { return text_ != nullptr; }
  bool listStale() const { return listStale_; }
  AttachmentKind listKind() const { return listKind_; }
  int lastSelection() const { return lastSelection_; }
  const PickList* cachedList() const { return list_.get(); }
  NoteStore& store() { return store_; }

 private:
  // Stores what the open note still lacks (its text, its first verse) as one
  // change, bringing a failed store back first; the title then says whether
  // it is stored. True when nothing is pending any more.
  bool storePending();
  // The note editor's title: the subject, marked while the note is pending.
  void showTitle();
  // The end of the run with the note still pending: its text goes to a file
  // of its own beside the database (or, when none can be written, into the
  // closing words), and the closing words say where.
  void rescuePendingNote();
  // The Create, Edit, Attach and Delete commands of the menu.
  void createNote();
  void editNote();
  void attachNote();
  void detachCurrentVerse();
  // A zeroed text buffer of kNoteBufferSize bytes.
  void newTextBuffer();
  // Destroys the note editor, which hands its text back to the buffer first.
  void dropNoteEditor();
  // A note editor over the text buffer, titled with the subject.
  void makeNoteEditor();
  // Charges the cached list's entries to the program's account; when it
  // refuses, "Out of memory" and the list goes: false.
  bool chargeList(std::size_t entries, std::size_t entryBytes);
  // The cached list and its charge go.
  void dropList();

  NotesHost& host_;
  std::string folder_;
  // The verse the open note was last attached to, or whose notes the cached
  // list shows.
  VerseRef verse_{};
  std::string subject_;  // at most kMaxSubjectLength characters
  std::unique_ptr<char[]> text_;
  NoteStore store_;
  bool listStale_ = false;
  std::unique_ptr<PickList> list_;
  MemoryCharge listCharge_;  // what list_ is charged
  // Declared after the text buffer it works in, so that it goes first.
  std::unique_ptr<TextEditor> noteEditor_;
  AttachmentKind listKind_ = AttachmentKind::notesOfVerse;
  // The entry last chosen in the cached list; -1 after a rebuild.
  int lastSelection_ = 0;
  // The cached list was built by the Notes or Verse command (not by List),
  // for the subject below when it holds the verses of a note.
  bool listReusable_ = false;
  std::string listSubject_;
  // What the open note still lacks in the store: its text; the verse a new
  // note is created at.
  bool pendingText_ = false;
  std::optional<VerseRef> pendingVerse_;
};

}  // namespace tolvar
