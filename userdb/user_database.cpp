// The notes commands: the open note, its lazy storing, the Data menu and its
// lists.
#include "userdb/user_database.h"

#include <algorithm>
#include <cstring>

#include "ui/dialogs.h"
#include "ui/status_line.h"

namespace tolvar {

namespace {

constexpr char kNothingToEdit[] = "Nothing to edit";
constexpr char kNoCurrentNote[] = "No current note";
constexpr char kNoActiveNote[] = "No active note";
constexpr char kNoAttachedNotes[] = "There are no attached notes";
constexpr char kNoNotes[] = "There are no notes";
constexpr char kLastAttachment[] = "Last attachment, note will be lost. Proceed";
constexpr char kVerseDetached[] = "Verse Detached";
constexpr char kNotAttached[] = "Not attached";
constexpr char kBadSubject[] = "A subject cannot be empty or begin with a space";
constexpr char kSubjectInUse[] = "There is already a note with this subject";

// Where the note lists stand: centred, as every pick list without a place.
constexpr int kListTop = kPickListCentre;
constexpr int kListLeft = kPickListCentre;

}  // namespace

UserDatabase::UserDatabase(NotesHost& host, const std::string& folder) : host_(host) {
  (void)store_.openStore(folder);  // a failure was shown; available() tells
}

UserDatabase::~UserDatabase() {
  closeNote();
  store_.closeStore();
}

void UserDatabase::newTextBuffer() { text_ = std::make_unique<char[]>(kNoteBufferSize); }

void UserDatabase::dropNoteEditor() {
  // The editor writes a changed text back into the buffer as it goes, so it
  // must go while the buffer is still there.
  noteEditor_.reset();
}

void UserDatabase::makeNoteEditor() {
  noteEditor_ = std::make_unique<TextEditor>(text_.get(), kNoteBufferSize, host_.editorKeys());
  noteEditor_->setTitle(subject_, TitlePosition::topLeft);
}

bool UserDatabase::chargeList(std::size_t entries, std::size_t entryBytes) {
  listCharge_ = programMemory().charge(entries * entryBytes);
  if (listCharge_) return true;
  dropList();
  messageBox(kNoRoomForList);
  return false;
}

void UserDatabase::dropList() {
  list_.reset();
  listCharge_.release();
}

void UserDatabase::saveNote() {
  if (!noteEditor_) return;
  (void)noteEditor_->save();  // the note editor's save only moves its text within the buffer
  if (!noteEditor_->takeSavedFlag()) return;
  // A refusal cannot happen for a subject the menu accepted; a failure of
  // the files was shown by the store, and the text stays in the editor.
  (void)store_.storeNote(subject_, text_.get());
}

void UserDatabase::closeNote() {
  saveNote();
  dropNoteEditor();
  text_.reset();
  listStale_ = false;
}

const char* UserDatabase::noteText() {
  saveNote();
  return text_.get();
}

void UserDatabase::reloadNote() {
  saveNote();
  dropNoteEditor();
  newTextBuffer();
  std::string text;
  (void)store_.loadNote(subject_, text);  // no such note: both are empty
  const std::size_t length = std::min(text.size(), kMaxNoteTextLength);
  std::memcpy(text_.get(), text.data(), length);
  text_[length] = '\0';
}

void UserDatabase::openNote() {
  reloadNote();
  makeNoteEditor();
  // With a note editor there, the Data display draws the note (mode 2).
  host_.showDataDisplay();
}

void UserDatabase::attachCurrentVerse() {
  saveNote();
  verse_ = host_.currentVerse();
  // Already attached there: nothing changes.
  (void)store_.attachBySubject(verse_, subject_);
  listStale_ = true;
}

void UserDatabase::showAttachments(AttachmentKind kind) {
  const VerseRef current = host_.currentVerse();
  const std::int32_t count = kind == AttachmentKind::versesOfNote ? store_.countVersesOfNote(subject_)
                                                                  : store_.countNotesAtVerse(current);
  const bool reuse = listKind_ == kind && !listStale_ && list_ &&
                     (kind == AttachmentKind::versesOfNote || verse_ == current);
  if (!reuse) {
    dropList();
    lastSelection_ = -1;
    listKind_ = kind;
    listStale_ = false;
    verse_ = current;
    if (count <= 0) {
      messageBox(kNoAttachedNotes);
      return;
    }
    // Charged before it is filled: the count says how long it will be.
    list_ = std::make_unique<PickList>(kListTop, kListLeft, ItemOrder::sorted);
    if (!chargeList(static_cast<std::size_t>(count),
                    kind == AttachmentKind::versesOfNote ? kVerseListEntryBytes : kSubjectListEntryBytes))
      return;
    store_.fillAttachmentList(*list_, count);
  }
  Key ended = kKeyEsc;
  lastSelection_ = list_->runPickList(host_.menuKeys(), lastSelection_, ended);
  if (ended != kKeyEnter) return;
  if (kind == AttachmentKind::versesOfNote) {
    host_.currentVerse() = store_.verseOfNoteAt(lastSelection_);
    host_.showCurrentVerse();
  } else {
    saveNote();
    subject_ = store_.subjectAtVerse(lastSelection_);
    openNote();
  }
}

void UserDatabase::showAllNotes() {
  dropList();
  listStale_ = true;
  list_ = std::make_unique<PickList>(kListTop, kListLeft, ItemOrder::sorted);
  {
    const StatusScope wait(kAllNotesWait);
    store_.allSubjects(*list_);
  }
  // Charged once filled: the store has no count of its subjects. A list the
  // account refuses is not kept.
  if (!chargeList(static_cast<std::size_t>(list_->items().count()), kSubjectListEntryBytes)) return;
  if (!list_->items().notEmpty()) {
    messageBox(kNoNotes);
    return;
  }
  Key ended = kKeyEsc;
  const int selection = list_->runPickList(host_.menuKeys(), -1, ended);
  if (ended != kKeyEnter) return;
  saveNote();
  std::string chosen;
  if (!store_.subjectAt(selection, chosen)) chosen.clear();
  subject_ = chosen;
  openNote();
}

void UserDatabase::createNote() {
  closeNote();
  newTextBuffer();
  subject_.clear();
  char typed[kSubjectBufferSize] = {};
  if (!inputLine(host_.menuKeys(), kSubjectPrompt, typed, static_cast<int>(sizeof typed), nullptr)) return;
  // The store keeps a subject only when it begins with a printable
  // character; and a subject in use names a note whose text the new one
  // would replace.
  if (!acceptableSubject(typed)) {
    messageBox(kBadSubject);
    return;
  }
  if (store_.findSubject(typed) != 0) {
    messageBox(kSubjectInUse);
    return;
  }
  subject_ = typed;
  makeNoteEditor();
  host_.showDataDisplay();
  verse_ = host_.currentVerse();
  // An editor without memory has said so; E edits the note once there is room.
  if (noteEditor_->usable()) noteEditor_->run(EditorMode::editAndStay);
  // Stored even when its text stayed empty.
  noteEditor_->markModified();
  attachCurrentVerse();
}

void UserDatabase::editNote() {
  if (noteEditor_)
    noteEditor_->run(EditorMode::editAndStay);
  else
    messageBox(kNothingToEdit);
}

void UserDatabase::attachNote() {
  if (noteEditor_ && !subject_.empty())
    attachCurrentVerse();
  else
    messageBox(kNoCurrentNote);
}

void UserDatabase::detachCurrentVerse() {
  if (!noteEditor_) {
    messageBox(kNoCurrentNote);
    return;
  }
  saveNote();
  const std::int32_t count = store_.countVersesOfNote(subject_);
  listStale_ = true;
  if (count <= 0) return;
  if (count == 1 && !askYesNo(kLastAttachment)) return;
  messageBox(store_.detachVerse(host_.currentVerse(), subject_) ? kVerseDetached : kNotAttached);
}

void UserDatabase::notesMenu() {
  host_.showDataDisplay();
  const StatusScope menuLine(kNotesMenuLine);
  for (;;) {
    const Key key = host_.menuKeys().nextKey();
    const std::uint8_t scan = scanCode(key);
    if (host_.browseKey(scan)) {
      listStale_ = true;
    } else {
      switch (scan) {
        case scanCodeOf('c'):
          createNote();
          break;
        case scanCodeOf('e'):
          editNote();
          break;
        case scanCodeOf('d'):
          detachCurrentVerse();
          break;
        case scanCodeOf('a'):
          attachNote();
          break;
        case scanCodeOf('n'):
          showAttachments(AttachmentKind::notesOfVerse);
          break;
        case scanCodeOf('v'):
          if (subject_.empty())
            messageBox(kNoActiveNote);
          else
            showAttachments(AttachmentKind::versesOfNote);
          break;
        case scanCodeOf('l'):
          showAllNotes();
          break;
        case scanCodeOf('f'):
          host_.askReference();
          break;
        case scanCodeOf('h'):
        case kScanF1:
          showHelp(kNotesHelpTopic);
          break;
        default:
          break;
      }
    }
    if (key == kKeyEsc) {
      listStale_ = true;
      return;
    }
  }
}

}  // namespace tolvar
