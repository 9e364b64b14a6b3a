// QuickKeyReader: the key source through which menus, prompts, pick lists and
// the editor read their keys. It plays quick keys back (F2 to F10 type the
// keys recorded on them), records them, opens the quick-key list on Alt-= and
// saves the table to its file. The main program has one reader on tolvar.qck,
// the editor one of its own on quarnide.qck.
#pragma once

#include <memory>
#include <string>

#include "quickkeys/quick_key_table.h"
#include "ui/keys.h"

namespace tolvar {

class TextWindow;

// Screen row of the recording note.
constexpr int kQuickKeyNoteRow = 23;
// The quick-key list window: outer place and size.
constexpr int kQuickKeyListTop = 5;
constexpr int kQuickKeyListLeft = 25;
constexpr int kQuickKeyListWidth = 30;
constexpr int kQuickKeyListHeight = 13;
// The help topic of the quick-key list.
constexpr char kQuickKeyHelpTopic[] = "Macros";

class QuickKeyReader : public KeySource {
 public:
  // Copies the file name, loads the table from that file (missing or empty:
  // all quick keys empty, without a message) and creates the status window on
  // row 23 (colour code 0, unframed, not shown). An empty name gives a reader
  // that never saves.
  explicit QuickKeyReader(std::string fileName);
  // Destroys the status window. Nothing is saved.
  ~QuickKeyReader() override;
  QuickKeyReader(const QuickKeyReader&) = delete;
  QuickKeyReader& operator=(const QuickKeyReader&) = delete;

  // The next key for the caller: a played-back key or one from the keyboard
  // (getKey). F2 to F10 start playing their record and are not returned;
  // Alt-= ends a recording or else runs the quick-key list, and is not
  // returned either; while recording, each key handed out is appended to the
  // record (the eleventh gives "Maximum quick key length exceeded" and ends
  // the recording). Function keys F2-F10 found inside a played record (only a
  // damaged file holds them) are dropped, so a record cannot replay itself.
  // Once termination is requested (ui/keys.h) playback and recording stop
  // (nothing is saved) and every key is getKey's Esc.
  Key nextKey() override;
  // 1 while played-back keys are pending, else peekKey (the waiting key or 0);
  // after a termination request, as nextKey, no playback and Esc.
  Key keyWaiting() override;

  // Starts recording on function key n (2 to 10; other values do nothing):
  // the record's count goes back to 0 and row 23 shows
  // "Recording quick key F" n " -- Press <Alt>= to end".
  void startRecording(int n);
  // Writes the table to the reader's file (QuickKeyTable::save, which keeps
  // the old file when it fails); "Unable to create macro file" when that
  // fails. Nothing without a name.
  void saveQuickKeys();
  // The list "Quick keys currently defined" with the status line
  // "Save (Fn) Help", reading one key from the keyboard: F1 or H help on
  // "Macros", whose topic list reads its keys through this reader (then
  // another key), F2-F10 start recording that key, S saves,
  // anything else closes the list.
  void showQuickKeyList();

  bool recording() const { return recording_; }
  // The record being recorded, 1 to 9.
  int recordIndex() const { return recordIndex_; }
  const std::string& fileName() const { return fileName_; }
  const QuickKeyTable& table() const { return table_; }
  QuickKeyTable& table() { return table_; }

 private:
  // Paints the status window: row 23 blank in colour code 0.
  void clearNote();
  // Drops the rest of the record being played and ends a recording, without
  // saving, for the way out after a termination request.
  void stopForTermination();

  QuickKeyTable table_;
  QuickKeyRecord play_;
  int playPosition_ = 0;
  bool recording_ = false;
  int recordIndex_ = 1;
  std::string fileName_;
  std::unique_ptr<TextWindow> statusWindow_;
};

}  // namespace tolvar
