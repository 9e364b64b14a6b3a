// The quick-key table: nine keyboard macros of up to ten keys each, one per
// function key F2 to F10, and its file (tolvar.qck for the main program,
// quarnide.qck for the editor), which is the table written out byte for byte.
//
// Quick-key file, 220 bytes, little-endian:
//
// | offset     | size | content                                                  |
// |------------|------|----------------------------------------------------------|
// | 22 * k     | 2    | record k (k = 0 to 9) of function key F(k + 1): the      |
// |            |      | number of recorded keys, 0 to 10                         |
// | 22 * k + 2 | 20   | ten key codes of 16 bits (scan code high, character code |
// |            |      | low); only the first `count` are meaningful              |
//
// Record 0 (F1) is never recorded or played but is read and written with the
// rest. Example: F5 (record 4) recorded as "A" then "B" is, at offset 88:
//   02 00  41 1E  42 30  followed by 16 bytes of older keys or zeros.
//
// A shorter file fills the records it holds and leaves the rest zero; a
// missing file gives an empty table. A count above 10 cannot come from a
// recording: such a record is taken as empty (count 0), so playback never
// reads past the record's ten keys.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "ui/keys.h"

namespace tolvar {

constexpr int kQuickKeyRecords = 10;
constexpr int kQuickKeyMaxKeys = 10;
constexpr int kQuickKeyRecordBytes = 2 + 2 * kQuickKeyMaxKeys;
constexpr int kQuickKeyFileSize = kQuickKeyRecords * kQuickKeyRecordBytes;  // 220
constexpr char kMainQuickKeyFile[] = "tolvar.qck";
constexpr char kEditorQuickKeyFile[] = "quarnide.qck";

// One record: the number of keys and the ten key slots.
struct QuickKeyRecord {
  std::uint16_t count = 0;
  std::array<Key, kQuickKeyMaxKeys> keys{};
};

class QuickKeyTable {
 public:
  // All records empty, all slots zero.
  void clear();
  // Fills the table from file bytes: the first kQuickKeyFileSize of `size`
  // bytes; what the bytes do not reach stays zero; counts above 10 become 0.
  void fromBytes(const std::uint8_t* bytes, std::size_t size);
  // The table as the 220 bytes of its file.
  std::array<std::uint8_t, kQuickKeyFileSize> toBytes() const;

  // Reads the file `fileName` through the file-system layer. A missing,
  // unreadable or empty file gives an empty table; a short one fills what it
  // holds. Returns the number of bytes read.
  std::size_t load(const std::string& fileName);
  // Writes the 220 bytes to a new file beside it and renames that over the
  // file (rewriteFile), so a failed save keeps the old file. False when any
  // step failed.
  bool save(const std::string& fileName) const;

  // Record k, 0 to 9 (k is taken modulo 10 to stay inside the table).
  const QuickKeyRecord& record(int k) const { return records_[index(k)]; }
  QuickKeyRecord& record(int k) { return records_[index(k)]; }

 private:
  static std::size_t index(int k) {
    return static_cast<std::size_t>(((k % kQuickKeyRecords) + kQuickKeyRecords) % kQuickKeyRecords);
  }
  std::array<QuickKeyRecord, kQuickKeyRecords> records_{};
};

}  // namespace tolvar
