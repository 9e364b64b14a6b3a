// The concordance word table: book file list, vocabulary, lookup, purge.
#include "core/word_table.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstring>
#include <functional>

#include "core/byte_order.h"
#include "core/notice.h"
#include "core/word_offsets.h"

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

[[noreturn]] void damaged() { fatalError(kDamagedIndex); }

// The binary search of findNearest over n records whose texts textAt(i)
// gives; the index it ends on (n > 0).
template <class TextAt>
std::int32_t nearestIndex(std::int32_t n, std::string_view text, TextAt&& textAt) {
  std::int32_t step = (n + 1) / 2;
  std::int32_t i = step;
  if (i >= n) i = n - 1;
  while (step > 1) {
    int c = compareWords(textAt(i), text);
    if (c == 0) return i;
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
  if (i > 0 && compareWords(textAt(i), text) != 0 && compareWords(textAt(i - 1), text) == 0) return i - 1;
  return i;
}

// Notes in a record where its cursor stood and releases its list.
void purgeRecord(WordRecord& r) {
  if (!r.cursor) return;
  r.fileOffset = r.cursor->fileOffset;
  r.resumePending = true;
  r.resumeVerse = r.cursor->verse;
  r.resumePosition = r.cursor->readPosition;
  r.cursor.reset();
}

}  // namespace

bool WordTable::TextPool::addBlock(MemoryAccount& account) {
  MemoryBlock block = account.allocate(kStringPoolBlock);
  if (!block) return false;
  block_ = block.data();
  blocks_.push_back(std::move(block));
  free_ = kStringPoolBlock;
  return true;
}

inline char* WordTable::TextPool::take(MemoryAccount& account, std::uint16_t length) {
  const std::size_t need = std::size_t{length} + 1;
  if (need > free_ && !addBlock(account)) return nullptr;
  free_ -= need;
  return reinterpret_cast<char*>(block_ + free_);
}

// The records of a lazily filled table: the file's bytes, where each entry
// starts (the companion's offsets, or those of a walk), and room for the
// records made so far, kRecordChunk records to a chunk, made when the first
// of them is asked for and kept (so records never move).
class WordTable::LazyVocabulary {
 public:
  LazyVocabulary(MemoryAccount& account, std::unique_ptr<FileBytes> index,
                 std::unique_ptr<FileBytes> companion, const VocabularyHead& head)
      : account_(account),
        index_(std::move(index)),
        bytes_(index_->data()),
        size_(index_->size()),
        head_(head) {
    if (index_->copied()) {
      indexCharge_ = account_.charge(size_);
      if (!indexCharge_) fatalError("Too little memory");
    }
    if (companion && companion->copied()) {
      companionCharge_ = account_.charge(companion->size());
      if (!companionCharge_) companion.reset();
    }
    if (companion && matchWordOffsets(companion->data(), companion->size(), bytes_, size_, head_)) {
      companion_ = std::move(companion);
      recorded_ = companion_->data() + kWordOffsetsHeader;
    } else {
      companionCharge_.release();
      walk();
    }
    const std::size_t chunks = (std::size_t{head_.wordCount} + kRecordChunk - 1) / kRecordChunk;
    chunksCharge_ = account_.charge(chunks * sizeof(std::unique_ptr<Chunk>));
    if (!chunksCharge_) fatalError("Too little memory");
    chunks_.resize(chunks);
  }

  const FileBytes& index() const { return *index_; }
  bool usesCompanion() const { return recorded_ != nullptr; }
  // Counts the falls back to the walk (0 or 1), for a search to start again.
  int walks() const { return walks_; }

  // The text of entry i, checked.
  std::string_view textAt(std::uint32_t i) {
    const std::size_t start = checkedEntry(i);
    return {reinterpret_cast<const char*>(bytes_ + start + 2), loadU16(bytes_ + start)};
  }

  WordRecord& record(std::uint32_t i) {
    std::unique_ptr<Chunk>& chunk = chunks_[i / kRecordChunk];
    if (!chunk) {
      MemoryCharge charge = account_.charge(sizeof(Chunk));
      if (!charge) fatalError("Too little memory");
      chunk = std::make_unique<Chunk>();
      chunk->charge = std::move(charge);
    }
    const std::uint32_t slot = i % kRecordChunk;
    WordRecord& r = chunk->records[slot];
    if (chunk->made[slot]) return r;
    const std::size_t start = checkedEntry(i);
    const std::uint16_t length = loadU16(bytes_ + start);
    char* text = pool_.take(account_, length);
    if (text == nullptr) fatalError("Too Little memory");
    std::memcpy(text, bytes_ + start + 2, length);
    text[length] = '\0';
    r.text = text;
    r.length = length;
    r.frequency = loadU16(bytes_ + start + 2 + length);
    r.fileOffset = static_cast<std::int32_t>(start + kWordHeaderSize + length);
    chunk->made.set(slot);
    return r;
  }

  // The index of a record made here; false when it is none of them.
  bool indexOf(const WordRecord* record, std::uint32_t& index) const {
    const std::less<const WordRecord*> before;
    for (std::size_t c = 0; c < chunks_.size(); ++c) {
      if (!chunks_[c]) continue;
      const WordRecord* first = chunks_[c]->records.data();
      if (!before(record, first) && before(record, first + kRecordChunk)) {
        index = static_cast<std::uint32_t>(c * kRecordChunk + static_cast<std::size_t>(record - first));
        return true;
      }
    }
    return false;
  }

  // Calls f on every record made so far, in index order.
  template <class F>
  void forEachMade(F&& f) {
    for (std::unique_ptr<Chunk>& chunk : chunks_) {
      if (!chunk) continue;
      for (std::uint32_t slot = 0; slot < kRecordChunk; ++slot)
        if (chunk->made[slot]) f(chunk->records[slot]);
    }
  }

 private:
  struct Chunk {
    std::array<WordRecord, kRecordChunk> records;
    std::bitset<kRecordChunk> made;  // the records filled from their entries
    MemoryCharge charge;
  };

  // Where entry k starts (k = count: where the last one ends).
  std::uint32_t offsetAt(std::uint32_t k) const {
    return recorded_ != nullptr ? loadU32(recorded_ + 4 * std::size_t{k}) : walked_[k];
  }

  // Where entry i starts, once it passed load's checks and ends where entry
  // i + 1 starts; a companion it disagrees with is given up for the walk.
  std::size_t checkedEntry(std::uint32_t i) {
    for (;;) {
      const std::size_t start = offsetAt(i);
      const std::size_t end = vocabularyEntryEnd(bytes_, size_, start);
      if (end != 0 && end == offsetAt(i + 1)) return start;
      // The walk's offsets passed these checks when they were taken.
      if (recorded_ == nullptr) damaged();
      leaveCompanion();
    }
  }

  // The offsets of a walk over all entries, with load's checks.
  void walk() {
    const std::size_t count = std::size_t{head_.wordCount} + 1;
    walkedCharge_ = account_.charge(count * sizeof(std::uint32_t));
    if (!walkedCharge_) fatalError("Too little memory");
    walked_.resize(count);
    if (!walkVocabulary(bytes_, size_, head_, walked_.data())) damaged();
  }

  void leaveCompanion() {
    walk();
    // The records made so far came from the companion's offsets: each must
    // be where the walk found its entry.
    std::uint32_t i = 0;
    for (std::size_t c = 0; c < chunks_.size(); ++c) {
      if (!chunks_[c]) continue;
      for (std::uint32_t slot = 0; slot < kRecordChunk; ++slot) {
        i = static_cast<std::uint32_t>(c * kRecordChunk + slot);
        const WordRecord& r = chunks_[c]->records[slot];
        if (chunks_[c]->made[slot] &&
            static_cast<std::size_t>(r.fileOffset) != std::size_t{walked_[i]} + kWordHeaderSize + r.length)
          damaged();
      }
    }
    recorded_ = nullptr;
    companion_.reset();
    companionCharge_.release();
    ++walks_;
  }

  MemoryAccount& account_;
  std::unique_ptr<FileBytes> index_;
  const std::uint8_t* bytes_;
  std::size_t size_;
  VocabularyHead head_;
  MemoryCharge indexCharge_;
  std::unique_ptr<FileBytes> companion_;
  MemoryCharge companionCharge_;
  const std::uint8_t* recorded_ = nullptr;  // the companion's offsets while they are used
  std::vector<std::uint32_t> walked_;       // else these, count + 1 of them
  MemoryCharge walkedCharge_;
  std::vector<std::unique_ptr<Chunk>> chunks_;
  MemoryCharge chunksCharge_;
  TextPool pool_;
  int walks_ = 0;
};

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

WordTable::~WordTable() = default;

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
    char* text = pool_.take(account_, length);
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

void WordTable::openLazily(std::unique_ptr<FileBytes> index, std::unique_ptr<FileBytes> companion) {
  if (index == nullptr) return;
  VocabularyHead head;
  if (!readVocabularyHead(index->data(), index->size(), head)) damaged();
  // As loadBookFiles charges the list.
  bookFilesCharge_ = account_.charge(head.bookFiles.size() * 8);
  if (!bookFilesCharge_) fatalError("Too Little Memory");
  bookFiles_ = std::move(head.bookFiles);
  head.bookFiles.clear();
  lazy_ = std::make_unique<LazyVocabulary>(account_, std::move(index), std::move(companion), head);
  count_ = head.wordCount;
}

bool WordTable::usesCompanion() const { return lazy_ && lazy_->usesCompanion(); }

const FileBytes* WordTable::indexBytes() const { return lazy_ ? &lazy_->index() : nullptr; }

WordRecord* WordTable::recordAt(std::uint32_t index) {
  if (index >= count_) return nullptr;
  return lazy_ ? &lazy_->record(index) : &records_[index];
}

const WordRecord* WordTable::recordAt(std::uint32_t index) const {
  if (index >= count_) return nullptr;
  return lazy_ ? &lazy_->record(index) : &records_[index];
}

std::uint32_t WordTable::indexOf(const WordRecord* record) const {
  std::uint32_t index = 0;
  if (lazy_) return lazy_->indexOf(record, index) ? index : count_;
  return static_cast<std::uint32_t>(record - records_.get());
}

WordRecord* WordTable::findNearest(std::string_view text) {
  const std::int32_t n = static_cast<std::int32_t>(count_ & 0xFFFF);
  if (n == 0) return nullptr;
  if (!lazy_) return &records_[nearestIndex(n, text, [&](std::int32_t i) { return records_[i].view(); })];
  // A fall back to the walk during the search may have changed the texts
  // it compared: then it starts again, on the walk's offsets.
  std::int32_t i = 0;
  for (int walks = lazy_->walks();; walks = lazy_->walks()) {
    i = nearestIndex(n, text, [&](std::int32_t k) { return lazy_->textAt(static_cast<std::uint32_t>(k)); });
    if (lazy_->walks() == walks) break;
  }
  return &lazy_->record(static_cast<std::uint32_t>(i));
}

WordRecord* WordTable::clampRecord(std::int64_t index) {
  if (count_ == 0) return nullptr;
  if (index < 0) index = 0;
  if (index >= count_) index = count_ - 1;
  return recordAt(static_cast<std::uint32_t>(index));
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
  if (lazy_) {
    lazy_->forEachMade(purgeRecord);
    return;
  }
  for (std::uint32_t i = 0; i < count_; ++i) purgeRecord(records_[i]);
}

}  // namespace tolvar
