// The quick-key table and its 220-byte file.
#include "quickkeys/quick_key_table.h"

#include "core/byte_order.h"
#include "core/file_rewrite.h"
#include "core/os_file.h"

namespace tolvar {

void QuickKeyTable::clear() { records_ = {}; }

// Copying into a zeroed image first lets the decoding loop read all ten records whatever the input
// length. With 30 bytes, record 0 is complete, record 1 gets its count and three keys, and the
// rest is zero.
void QuickKeyTable::fromBytes(const std::uint8_t* bytes, std::size_t size) {
  std::array<std::uint8_t, kQuickKeyFileSize> image{};
  for (std::size_t i = 0; i < size && i < image.size(); ++i) image[i] = bytes[i];
  for (int k = 0; k < kQuickKeyRecords; ++k) {
    const std::uint8_t* at = image.data() + k * kQuickKeyRecordBytes;
    QuickKeyRecord& record = records_[static_cast<std::size_t>(k)];
    record.count = loadU16(at);
    // Only the count is reset; the key slots are still filled below, so a later save writes them
    // back under a count of 0.
    if (record.count > kQuickKeyMaxKeys) record.count = 0;
    for (int i = 0; i < kQuickKeyMaxKeys; ++i)
      record.keys[static_cast<std::size_t>(i)] = static_cast<Key>(loadU16(at + 2 + 2 * i));
  }
}

// Writes all ten slots whatever the count, so keys left from a longer recording stay in the file.
std::array<std::uint8_t, kQuickKeyFileSize> QuickKeyTable::toBytes() const {
  std::array<std::uint8_t, kQuickKeyFileSize> image{};
  for (int k = 0; k < kQuickKeyRecords; ++k) {
    std::uint8_t* at = image.data() + k * kQuickKeyRecordBytes;
    const QuickKeyRecord& record = records_[static_cast<std::size_t>(k)];
    storeU16(at, record.count);
    for (int i = 0; i < kQuickKeyMaxKeys; ++i)
      storeU16(at + 2 + 2 * i, record.keys[static_cast<std::size_t>(i)]);
  }
  return image;
}

std::size_t QuickKeyTable::load(const std::string& fileName) {
  std::array<std::uint8_t, kQuickKeyFileSize> image{};
  std::size_t got = 0;
  OpenFile file(fileSystem().open(fileName, kOpenRead));
  if (file.get() != kNoFile) {
    bool failed = false;  // what was read before a failure is used all the same
    got = readFully(file.get(), image.data(), image.size(), failed);
  }
  // Runs even when the file did not open: got is then 0, and the empty image replaces whatever the
  // table held before.
  fromBytes(image.data(), got);
  return got;
}

bool QuickKeyTable::save(const std::string& fileName) const {
  const auto image = toBytes();
  return static_cast<bool>(rewriteFile(fileName, image.data(), image.size()));
}

}  // namespace tolvar
