// The notes commands: the open note, its lazy storing, the Data menu and its
// lists.
#include "notes/user_database.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/notice.h"
#include "core/os_file.h"
#include "core/rescue_file.h"
#include "notes/attachment_list.h"
#include "ui/cp437.h"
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

std::string rescueFileName(std::string_view subject, int number) {
  std::string name = kRescuePrefix;
  for (const char c : subject) {
    const bool plain =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    name += plain ? c : '_';
  }
  if (number > 1) {
    name += '-';
    name += std::to_string(number);
  }
  name += kRescueExtension;
  return name;
}

UserDatabase::UserDatabase(NotesHost& host, const std::string& folder)
    : host_(host), folder_(folder.empty() ? "." : folder) {
  (void)store_.openStore(folder_);  // a failure was shown; available() tells
}

UserDatabase::~UserDatabase() {
  if (!closeNote()) {
    rescuePendingNote();
    dropNoteEditor();
    text_.reset();
  }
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

void UserDatabase::showTitle() {
  if (!noteEditor_) return;
  const std::string title = notePending() ? subject_ + kNotStoredTitle : subject_;
  if (title == noteEditor_->title()) return;
  noteEditor_->setTitle(title, TitlePosition::topLeft);
  // The title is drawn with the frame: a window on the screen is drawn anew.
  if (noteEditor_->windowShown()) {
    noteEditor_->closeWindow();
    noteEditor_->run(EditorMode::display);
  }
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
  if (noteEditor_->takeSavedFlag()) pendingText_ = true;
  (void)storePending();  // still pending: the store has said why, the title says so
}

bool UserDatabase::storePending() {
  if (!notePending()) return true;
  // A store whose change failed comes back once it can; until then nothing
  // is tried.
  if (store_.recover()) {
    // The text and the first verse of a new note are one change: cut off,
    // the note is in the files with its verse or not at all.
    bool refused = false;
    {
      NoteStore::SyncBatch change(store_);
      if (pendingText_ && store_.storeNote(subject_, text_.get()) == StoreResult::refused) refused = true;
      // Already attached there, the note keeps the verse once.
      if (pendingVerse_ && !refused && store_.available())
        (void)store_.attachBySubject(*pendingVerse_, subject_);
    }
    if (store_.available()) {
      // A refusal cannot happen for a subject the menu accepted or the store
      // holds; such a text is not kept pending for ever.
      pendingText_ = false;
      if (pendingVerse_ && !refused) listStale_ = true;
      pendingVerse_.reset();
    }
  }
  showTitle();
  return !notePending();
}

void UserDatabase::rescuePendingNote() {
  const std::string text = text_ ? std::string(text_.get()) : std::string();
  // The subject as the terminal may show it: its control characters made
  // visible, the code page's other characters in UTF-8.
  std::string shown;
  for (const char c : subject_) {
    const auto code = static_cast<unsigned char>(c);
    if (code < 0x20 || code == 0x7F)
      shown += '?';
    else
      appendCp437TextAsUtf8(std::string_view(&c, 1), shown);
  }
  std::string what = "The note \"" + shown + "\"";
  if (pendingVerse_) what += " (for " + verseName(*pendingVerse_) + ")";
  const std::string path =
      writeRescueFile([&](int number) { return folder_ + "/" + rescueFileName(subject_, number); }, text);
  if (!path.empty()) {
    addClosingWords(what + " could not be stored; its text is in " + path);
    return;
  }
  addClosingWords(what + " could not be stored, nor written to a file; its text follows:");
  std::string lines;
  appendCp437TextAsUtf8(text, lines);
  addClosingWords(lines);
}

bool UserDatabase::closeNote() {
  saveNote();
  if (notePending()) return false;
  dropNoteEditor();
  text_.reset();
  listStale_ = false;
  return true;
}

const char* UserDatabase::noteText() {
  saveNote();
  return text_.get();
}

void UserDatabase::reloadNote() {
  saveNote();
  pendingText_ = false;
  pendingVerse_.reset();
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
  (void)storePending();  // the list shows a pending note once it is stored
  const VerseRef current = host_.currentVerse();
  const std::int32_t count = kind == AttachmentKind::versesOfNote ? store_.countVersesOfNote(subject_)
                                                                  : store_.countNotesAtVerse(current);
  // Only a list of this command for this verse or note is shown again.
  const bool reuse = listKind_ == kind && !listStale_ && list_ && listReusable_ &&
                     (kind == AttachmentKind::versesOfNote ? listSubject_ == subject_ : verse_ == current);
  if (!reuse) {
    dropList();
    lastSelection_ = -1;
    listKind_ = kind;
    listStale_ = false;
    listReusable_ = true;
    listSubject_ = subject_;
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
    if (kind == AttachmentKind::versesOfNote)
      fillAttachmentList(*list_, store_.versesOfNote(subject_));
    else
      fillAttachmentList(*list_, store_.notesAtVerse(current));
    // A store that failed while it read has said why.
    if (!list_->items().notEmpty()) {
      dropList();
      return;
    }
  }
  Key ended = kKeyEsc;
  lastSelection_ = list_->runPickList(host_.menuKeys(), lastSelection_, ended);
  if (ended != kKeyEnter) return;
  // What the user chose is the item shown, whatever was stored since.
  const TextItem* chosen = itemWithValue(*list_, lastSelection_);
  if (chosen == nullptr) return;
  if (kind == AttachmentKind::versesOfNote) {
    host_.currentVerse() = static_cast<const VerseItem*>(chosen)->verse();
    host_.showCurrentVerse();
  } else {
    const std::string subject = chosen->text();
    saveNote();
    if (notePending()) return;  // the open note stays until it is stored
    subject_ = subject;
    openNote();
  }
}

void UserDatabase::showAllNotes() {
  (void)storePending();  // the list shows a pending note once it is stored
  dropList();
  listStale_ = true;
  listReusable_ = false;
  list_ = std::make_unique<PickList>(kListTop, kListLeft, ItemOrder::sorted);
  {
    const StatusScope wait(kAllNotesWait);
    for (const std::string& subject : store_.subjects()) list_->addItem(subject);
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
  // The subject shown, taken before the open note is stored: storing it may
  // add a subject to the store's order.
  const TextItem* chosen = itemWithValue(*list_, selection);
  const std::string subject = chosen ? chosen->text() : std::string();
  saveNote();
  if (notePending()) return;  // the open note stays until it is stored
  subject_ = subject;
  openNote();
}

void UserDatabase::createNote() {
  // A note that still cannot be stored stays open: the store has said why.
  if (!closeNote()) return;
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
  // Stored even when its text stayed empty, with its verse in the same
  // change.
  noteEditor_->markModified();
  pendingVerse_ = host_.currentVerse();
  listStale_ = true;
  saveNote();
}

void UserDatabase::editNote() {
  if (!noteEditor_) {
    messageBox(kNothingToEdit);
    return;
  }
  noteEditor_->run(EditorMode::editAndStay);
  // Left again: a note the store could not take is tried once more.
  if (notePending()) saveNote();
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
      (void)storePending();
      return;
    }
  }
}

}  // namespace tolvar
