// QuickKeyReader: playback, recording, the quick-key list and saving.
#include "quickkeys/quick_key_reader.h"

#include "ui/dialogs.h"
#include "ui/palette.h"
#include "ui/screen.h"
#include "ui/status_line.h"
#include "ui/text_window.h"

namespace tolvar {
namespace {

// The function-key scan codes are taken as consecutive, so for a scan accepted here, scan -
// kScanF1 is the record index: 1 for F2 up to 9 for F10. F1 is left out, and record 0 has no key
// that plays it.
bool isQuickKeyScan(std::uint8_t scan) { return scan >= kScanF2 && scan <= kScanF10; }

}  // namespace

QuickKeyReader::QuickKeyReader(std::string fileName) : fileName_(std::move(fileName)) {
  if (!fileName_.empty()) table_.load(fileName_);
  statusWindow_ =
      std::make_unique<TextWindow>(kColourBackground, Rect{kQuickKeyNoteRow, 0, kScreenColumns, 1});
}

QuickKeyReader::~QuickKeyReader() = default;

void QuickKeyReader::clearNote() {
  if (statusWindow_) statusWindow_->paintWindow();
}

void QuickKeyReader::stopForTermination() {
  // A count and position of 0 make nextKey's playback test false. The keys recorded so far stay in
  // table_.
  play_.count = 0;
  playPosition_ = 0;
  if (recording_) {
    recording_ = false;
    clearNote();
  }
}

Key QuickKeyReader::nextKey() {
  for (;;) {
    // After a hang-up or a termination signal no quick key goes on typing
    // and none records: the caller sees getKey's Esc.
    if (terminationRequested()) {
      stopForTermination();
      return getKey();
    }
    Key key;
    bool played = playPosition_ < play_.count;
    if (played)
      key = play_.keys[static_cast<std::size_t>(playPosition_++)];
    else
      key = getKey();
    const std::uint8_t scan = scanCode(key);
    if (isQuickKeyScan(scan)) {
      if (!played) {
        // play_ is a copy, so recording into the same record cannot lengthen what is being played.
        // With four keys recorded on F3, pressing F3 while still recording it plays those four
        // once and appends them, which leaves eight.
        play_ = table_.record(scan - kScanF1);
        playPosition_ = 0;
      }
      continue;
    }
    if (scan == kScanAltEquals && statusWindow_) {
      if (recording_) {
        recording_ = false;
        clearNote();
      } else {
        showQuickKeyList();
      }
      continue;
    }
    if (recording_) {
      QuickKeyRecord& record = table_.record(recordIndex_);
      // The key that finds the record full is not stored but still goes to the caller, and the
      // keys already recorded stay.
      if (record.count >= kQuickKeyMaxKeys) {
        messageBox("Maximum quick key length exceeded");
        clearNote();
        recording_ = false;
      } else {
        record.keys[record.count++] = key;
      }
    }
    return key;
  }
}

Key QuickKeyReader::keyWaiting() {
  // Playback is dropped first, or the keys left in it would hide the answer of peekKey.
  if (terminationRequested()) stopForTermination();
  // The 1 only says that something is pending; it is not the key's code.
  if (playPosition_ < play_.count) return 1;
  return peekKey();
}

void QuickKeyReader::startRecording(int n) {
  if (n < 2 || n > kQuickKeyRecords) return;
  recording_ = true;
  recordIndex_ = n - 1;
  // The old keys are given up at once, so a recording ended straight away leaves the quick key
  // empty. The file changes only through saveQuickKeys.
  table_.record(recordIndex_).count = 0;
  if (!statusWindow_) return;
  statusWindow_->paintWindow();
  statusWindow_->writeString("Recording quick key F");
  statusWindow_->writeNumber(n, 2);
  statusWindow_->writeString(" -- Press <Alt>= to end");
}

void QuickKeyReader::saveQuickKeys() {
  if (fileName_.empty()) return;
  if (!table_.save(fileName_)) messageBox("Unable to create macro file");
}

void QuickKeyReader::showQuickKeyList() {
  TextWindow list(kColourMenu,
                  Rect{kQuickKeyListTop, kQuickKeyListLeft, kQuickKeyListWidth, kQuickKeyListHeight},
                  {.framed = true, .show = true});
  list.writeString("Quick keys currently defined");
  // Index k belongs to function key k + 1 and is listed on that window row: record 1 is F2 on row
  // 2.
  for (int k = 1; k < kQuickKeyRecords; ++k) {
    const QuickKeyRecord& record = table_.record(k);
    list.setWindowCursor(k + 1, 0);
    list.writeString("F");
    list.writeNumber(k + 1, 2);
    list.writeString(" ");
    char characters[kQuickKeyMaxKeys];
    for (int i = 0; i < record.count; ++i)
      characters[i] = static_cast<char>(charCode(record.keys[static_cast<std::size_t>(i)]));
    list.writeCells(characters, record.count);
  }
  // The status line is popped before the list window goes, however the
  // loop is left.
  const StatusScope status("Save (Fn) Help");
  for (;;) {
    // Read with getKey, not nextKey, so that F2 to F10 choose a key to record instead of playing
    // it. The Esc after a termination request closes the list.
    const std::uint8_t scan = scanCode(getKey());
    if (scan == kScanF1 || scan == scanCodeOf('h')) {
      showHelp(kQuickKeyHelpTopic, *this);
      continue;
    }
    if (isQuickKeyScan(scan))
      startRecording(scan - kScanF1 + 1);
    else if (scan == scanCodeOf('s'))
      saveQuickKeys();
    break;
  }
}

}  // namespace tolvar
