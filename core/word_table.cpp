// The concordance word table: book file list, vocabulary, lookup, purge.
#include "core/word_table.h"

#include <algorithm>
#include <cstring>

#include "core/byte_order.h"
#include "core/notice.h"

namespace tolvar {

namespace {

constexpr const char* kDamagedIndex = "Damaged bible.ind";
constexpr const char* kPatternTooBig = "Search pattern too big for memory";
constexpr std::uint32_t kProgressWordsPerPercent = 128;

unsigned char foldUpper(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

// The fields of a vocabulary entry other than its text: the text length,
// the frequency and the data length.
constexpr std::uint16_t kWordHeaderSize = 6;

// The next count bytes of the file without moving its position: in its
// buffer, or copied into scratch (count bytes) when the buffer is smaller.
const std::uint8_t* entryBytes(BufferedFile& f, std::uint16_t count, std::uint8_t* scratch) {
  if (const std::uint8_t* bytes = f.peek(count)) return bytes;
  f.read(scratch, count);
  f.seek(-count, 1);
  return scratch;
}

// Copies a word's text. Most words are short: up to 16 bytes are moved as
// two overlapping 8-byte pieces, which costs less than a general copy.
inline void copyText(char* to, const std::uint8_t* from, std::size_t n) {
  if (n >= 8 && n <= 16) {
    std::memcpy(to, from, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  } else {
    std::memcpy(to, from, n);
  }
}

}  // namespace

bool acceptableBookFileName(std::string_view name) {
  return !name.empty() && name.find('/') == std::string_view::npos;
}

int compareWords(std::string_view a, std::string_view b) {
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char x = foldUpper(static_cast<unsigned char>(a[i]));
    unsigned char y = foldUpper(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

WordTable::WordTable(MemoryAccount& account) : account_(account) {}

void WordTable::loadBookFiles() {
  if (concordance_ == nullptr) return;
  BufferedFile& f = *concordance_;
  f.seek(0, 0);
  std::uint16_t books = readU16(f);
  if (f.fileSize() < 2 || books < 1 || books > kMaxBooks) fatalError(kDamagedIndex);
  // The list: a pointer and a copy of at most four bytes per book.
  bookFilesCharge_ = account_.charge(std::size_t{books} * 8);
  if (!bookFilesCharge_) fatalError("Too Little Memory");
  bookFiles_.clear();
  bookFiles_.reserve(books);
  for (std::uint16_t k = 0; k < books; ++k) {
    std::string name;
    for (;;) {
      if (f.position() >= f.fileSize()) fatalError(kDamagedIndex);
      char c = 0;
      f.read(&c, 1);
      if (c == '\0') break;
      if (name.size() == kMaxBookFileName) fatalError(kDamagedIndex);
      name.push_back(c);
    }
    if (!acceptableBookFileName(name)) fatalError(kDamagedIndex);
    bookFiles_.push_back(std::move(name));
  }
}

const char* WordTable::bookFileName(int book) const {
  if (book < 1 || book > bookCount()) return nullptr;
  return bookFiles_[static_cast<std::size_t>(book - 1)].c_str();
}

bool WordTable::addPoolBlock() {
  MemoryBlock block = account_.allocate(kStringPoolBlock);
  if (!block) return false;
  poolBlock_ = block.data();
  pool_.push_back(std::move(block));
  poolFree_ = kStringPoolBlock;
  return true;
}

inline char* WordTable::poolText(std::uint16_t length) {
  std::size_t need = std::size_t{length} + 1;
  if (need > poolFree_ && !addPoolBlock()) return nullptr;
  poolFree_ -= need;
  return reinterpret_cast<char*>(poolBlock_ + poolFree_);
}

void WordTable::load() {
  if (concordance_ == nullptr) return;
  BufferedFile& f = *concordance_;
  std::uint32_t words = readU32(f);
  if (f.position() > f.fileSize() || words < 1 || words > kMaxWords) fatalError(kDamagedIndex);
  recordsCharge_ = account_.charge(std::size_t{words} * sizeof(WordRecord));
  if (!recordsCharge_) fatalError("Too little memory");
  records_ = std::make_unique<WordRecord[]>(words);
  count_ = 0;
  const std::int64_t size = f.fileSize();
  // Each entry is parsed where it lies in the file's buffer; scratch holds
  // an entry only when the buffer is too small for it.
  std::uint8_t scratch[kWordHeaderSize + kMaxWordLength];
  Notice& n = notice();
  n.progressOpen("Loading data files");
  for (std::uint32_t i = 0; i < words; ++i) {
    if (i % kProgressWordsPerPercent == 0) n.progressSet(static_cast<int>(i / kProgressWordsPerPercent));
    WordRecord& r = records_[i];
    const std::int64_t at = f.position();
    const std::uint8_t* entry = entryBytes(f, 2, scratch);
    const std::uint16_t length = loadU16(entry);
    if (length < 1 || length > kMaxWordLength || at + 2 + length > size) fatalError(kDamagedIndex);
    char* text = poolText(length);
    if (text == nullptr) fatalError("Too Little memory");
    entry = entryBytes(f, static_cast<std::uint16_t>(kWordHeaderSize + length), scratch);
    copyText(text, entry + 2, length);
    text[length] = '\0';
    r.text = text;
    r.length = length;
    r.frequency = loadU16(entry + 2 + length);
    const std::uint16_t dataLength = loadU16(entry + 4 + length);
    // Bytes beyond the end of the file read as 0, and an entry cut short
    // there puts its data beyond the end.
    const std::int64_t data = at + kWordHeaderSize + length;
    if (dataLength > kMaxOccurrenceData || data + dataLength > size) fatalError(kDamagedIndex);
    r.fileOffset = static_cast<std::int32_t>(data);
    f.seek(static_cast<std::int32_t>(data + dataLength), 0);
    count_ = i + 1;
  }
  n.progressClose();
}

WordRecord* WordTable::recordAt(std::uint32_t index) { return index < count_ ? &records_[index] : nullptr; }

const WordRecord* WordTable::recordAt(std::uint32_t index) const {
  return index < count_ ? &records_[index] : nullptr;
}

std::uint32_t WordTable::indexOf(const WordRecord* record) const {
  return static_cast<std::uint32_t>(record - records_.get());
}

WordRecord* WordTable::findNearest(std::string_view text) {
  std::int32_t n = static_cast<std::int32_t>(count_ & 0xFFFF);
  if (n == 0) return nullptr;
  std::int32_t step = (n + 1) / 2;
  std::int32_t i = step;
  if (i >= n) i = n - 1;
  while (step > 1) {
    int c = compareWords(records_[i].view(), text);
    if (c == 0) return &records_[i];
    step = (step + 1) / 2;
    if (c < 0) {
      i += step;
    } else {
      i -= step;
    }
    if (i < 0) {
      i = 0;
    } else if (i >= n) {
      i = n - 1;
    }
  }
  // The last position reached is not compared. When the table's size is a
  // power of two (or one less), the search ends on record 1 for the text of
  // record 0; look one back so that a word the vocabulary has is always found.
  if (i > 0 && compareWords(records_[i].view(), text) != 0 &&
      compareWords(records_[i - 1].view(), text) == 0) {
    return &records_[i - 1];
  }
  return &records_[i];
}

WordRecord* WordTable::clampRecord(std::int64_t index) {
  if (count_ == 0) return nullptr;
  if (index < 0) index = 0;
  if (index >= count_) index = count_ - 1;
  return &records_[static_cast<std::size_t>(index)];
}

WordRecord* WordTable::moveRecord(const WordRecord* from, std::int64_t by) {
  return clampRecord(std::int64_t{indexOf(from)} + by);
}

bool WordTable::purgeForRoom() {
  if (purging_) return false;
  purge();
  return true;
}

MemoryBlock WordTable::allocateOrPurge(std::size_t bytes) {
  MemoryBlock block = account_.allocate(bytes);
  if (!block && purgeForRoom()) block = account_.allocate(bytes);
  // Also when the purge released too little: a list that is not there must
  // never pass for a search at its end.
  if (!block) notice().message(kPatternTooBig);
  return block;
}

MemoryCharge WordTable::chargeOrPurge(std::size_t bytes) {
  MemoryCharge c = chargeOrPurgeQuietly(bytes);
  if (!c) notice().message(kPatternTooBig);
  return c;
}

MemoryCharge WordTable::chargeOrPurgeQuietly(std::size_t bytes) {
  MemoryCharge c = account_.charge(bytes);
  if (!c && purgeForRoom()) c = account_.charge(bytes);
  return c;
}

void WordTable::purge() {
  if (purging_) {
    notice().message(kPatternTooBig);
    return;
  }
  purging_ = true;
  for (std::uint32_t i = 0; i < count_; ++i) {
    WordRecord& r = records_[i];
    if (r.cursor) {
      r.fileOffset = r.cursor->fileOffset;
      r.resumePending = true;
      r.resumeVerse = r.cursor->verse;
      r.resumePosition = r.cursor->readPosition;
      r.cursor.reset();
    }
  }
}

}  // namespace tolvar
