// Reading verses from the scripture text files and decoding their tokens.
#include "core/scripture_text.h"

#include <algorithm>
#include <cstring>

#include "core/byte_order.h"
#include "core/notice.h"

namespace tolvar {

namespace {

// Turns a verse reference into that verse's tokens and steps through them word by word. readVerse
// opens the book's file if needed, loads the chapter table, then the chapter's verse table, and
// finally copies the tokens to buffer_, checks them and closes them with the end mark. nextWord
// and nextWordNumber walk that buffer and rely on those checks. The window and both tables
// describe the file now open, so they are dropped together whenever it changes. Table and token
// reads go through readAt, which holds them to the file's size.
constexpr std::uint16_t kMaxChaptersOrVerses = 255;
// The number by which a checked reference asks for the last chapter or verse. It can also be a
// real number: where 255 chapters exist, it is taken as it stands.
constexpr std::uint8_t kLast = 255;

std::int32_t toI32(const std::uint8_t* b) { return static_cast<std::int32_t>(loadU32(b)); }

// The cast makes a stored FE FF the distance -2, so an entry may point backwards.
std::int16_t toI16(const std::uint8_t* b) { return static_cast<std::int16_t>(loadU16(b)); }

bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool isLower(char c) { return c >= 'a' && c <= 'z'; }
// Case conversion by bit 5, applied to ASCII letters only.
char toLower(char c) { return isUpper(c) ? static_cast<char>(c | 0x20) : c; }
char toUpper(char c) { return isLower(c) ? static_cast<char>(c & ~0x20) : c; }

}  // namespace

ScriptureText::ScriptureText(WordTable& words, std::size_t window) : words_(words), window_(window) {}

ScriptureText::~ScriptureText() { close(); }

// The name is reset too, so that the next readVerse opens a file even for the same book. Clearing
// tableChapter_ is enough to retire verseOffsets_.
void ScriptureText::close() {
  if (handle_ != kNoFile) fileSystem().close(handle_);
  handle_ = kNoFile;
  openName_ = "zzz";
  windowLength_ = 0;
  chapterTableRead_ = false;
  chapterBlocks_.clear();
  tableChapter_ = 0;
}

bool ScriptureText::readAt(std::int64_t offset, void* destination, std::size_t count) {
  // Offsets are computed from signed distances in the file, so they can be negative or beyond its
  // end.
  if (offset < 0 || offset + static_cast<std::int64_t>(count) > fileSize_) return false;
  // A request larger than the window could not fit in it; reading it directly leaves the window's
  // present contents valid.
  if (window_.empty() || count > window_.size()) return readFromFile(offset, destination, count);
  if (windowLength_ == 0 || offset < windowStart_ ||
      offset + static_cast<std::int64_t>(count) > windowStart_ + static_cast<std::int64_t>(windowLength_)) {
    // Near the end of the file only the rest is taken: at offset 9,000 of 10,000 bytes that is
    // 1,000, not 8,192. The check above ensures that this still covers count.
    const auto length = static_cast<std::size_t>(std::min<std::int64_t>(window_.size(), fileSize_ - offset));
    // Emptied before the fill, because a failed read may have overwritten part of window_ while
    // the old start and length still described it.
    windowLength_ = 0;
    // Bytes beyond those asked for that cannot be read after all (the file
    // shrank while open) do not fail the read: it asks for just its own.
    if (!readFromFile(offset, window_.data(), length)) return readFromFile(offset, destination, count);
    windowStart_ = offset;
    windowLength_ = length;
  }
  std::memcpy(destination, window_.data() + (offset - windowStart_), count);
  return true;
}

bool ScriptureText::readFromFile(std::int64_t offset, void* destination, std::size_t count) {
  FileSystem& fs = fileSystem();
  if (fs.seek(handle_, offset, SeekOrigin::begin) != offset) return false;
  auto* out = static_cast<std::uint8_t*>(destination);
  std::size_t got = 0;
  // A read may deliver fewer bytes than asked, so it is repeated until count is reached. An error
  // or an early end returns false, with destination possibly half filled.
  while (got < count) {
    long n = fs.read(handle_, out + got, count - got);
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

void ScriptureText::damaged() const {
  std::string text = "Damaged bible textfile ";
  text += openName_;
  fatalError(text);
}

void ScriptureText::readChapterTable() {
  if (chapterTableRead_) return;
  std::uint8_t b[kTableCountBytes];
  if (!readAt(0, b, kTableCountBytes)) damaged();
  std::uint16_t chapters = loadU16(b);
  if (chapters > kMaxChaptersOrVerses) damaged();
  std::vector<std::uint8_t> table(kChapterEntryBytes * std::size_t{chapters});
  if (chapters > 0 && !readAt(kTableCountBytes, table.data(), table.size())) damaged();
  chapterBlocks_.resize(chapters);
  for (std::size_t c = 0; c < chapters; ++c) {
    // Relative to the end of the entry.
    const std::size_t entryEnd = kTableCountBytes + kChapterEntryBytes * (c + 1);
    // Kept as an offset from the start of the file. For chapter 2 (c = 1) the entry ends at 2 + 4
    // * 2 = 10, so a distance of 20 puts the block at 30. A block outside the file is noticed only
    // when its verse table is read.
    chapterBlocks_[c] = static_cast<std::int64_t>(entryEnd) + toI32(&table[kChapterEntryBytes * c]);
  }
  chapterTableRead_ = true;
}

void ScriptureText::readVerseTable(std::uint8_t chapter) {
  if (tableChapter_ == chapter) return;
  // The chapter must lie in 1 to chapterBlocks_.size(); readVerse makes sure of it before calling.
  std::int64_t block = chapterBlocks_[chapter - 1];
  std::uint8_t b[kTableCountBytes];
  if (!readAt(block, b, kTableCountBytes)) damaged();
  std::uint16_t verses = loadU16(b);
  if (verses > kMaxChaptersOrVerses) damaged();
  // Room for the largest table, 256 entries of 2 bytes. The count check above keeps the read
  // inside it.
  std::uint8_t table[kVerseEntryBytes * (kMaxChaptersOrVerses + 1)];
  std::size_t size = kVerseEntryBytes * (std::size_t{verses} + 1);
  if (!readAt(block + kTableCountBytes, table, size)) damaged();
  verseOffsets_.resize(verses + 1);
  for (std::size_t v = 0; v <= verses; ++v) verseOffsets_[v] = toI16(&table[kVerseEntryBytes * v]);
  tableBlock_ = block;
  tableChapter_ = chapter;
}

// Overwrites the verse read before, as it uses the same buffer. Readers meet the end mark at once.
const std::uint8_t* ScriptureText::emptyVerse() {
  buffer_[0] = 0xFF;
  buffer_[1] = 0xFF;
  return buffer_;
}

const std::uint8_t* ScriptureText::readVerse(VerseRef& ref, VerseCheck check) {
  const bool checked = check == VerseCheck::checked;
  if (ref.book == 0) fatalError("Internal error : Book Accounting");
  // Nothing can be read: a checked reference gets its chapter reported
  // missing, a trusted one an empty verse.
  auto nothing = [&]() -> const std::uint8_t* {
    if (!checked) return emptyVerse();
    ref.chapter = 0;
    return nullptr;
  };
  const char* name = words_.bookFileName(ref.book);
  if (name == nullptr) return nothing();
  if (openName_ != name) {
    if (handle_ != kNoFile) fileSystem().close(handle_);
    handle_ = kNoFile;
    FileSystem& fs = fileSystem();
    handle_ = fs.open(name, kOpenRead);
    if (handle_ == kNoFile) {
      notice().message("Unable to open bible textfile");
    } else {
      fileSize_ = fs.size(handle_);
      // With an unknown size taken as 0, readAt refuses the chapter count and the book is reported
      // as damaged.
      if (fileSize_ < 0) fileSize_ = 0;
    }
    // Recorded even when opening failed, so further reads of the same book neither try again nor
    // repeat the message until another book is read or close() is called.
    openName_ = name;
    windowLength_ = 0;
    chapterTableRead_ = false;
    chapterBlocks_.clear();
    tableChapter_ = 0;
  }
  if (handle_ == kNoFile) return nothing();

  readChapterTable();
  const auto chapters = static_cast<std::uint16_t>(chapterBlocks_.size());
  // In a book of 50 chapters 255 becomes 50, while 254 stays and is reported missing. With no
  // chapters it becomes 0, which the next test catches.
  if (checked && ref.chapter > chapters && ref.chapter == kLast)
    ref.chapter = static_cast<std::uint8_t>(chapters);
  if (ref.chapter == 0 || ref.chapter > chapters) return nothing();

  readVerseTable(ref.chapter);
  const auto verses = static_cast<std::uint16_t>(verseOffsets_.size() - 1);
  if (checked && ref.verse > verses && ref.verse == kLast) ref.verse = static_cast<std::uint8_t>(verses);
  if (ref.verse == 0 || ref.verse > verses) {
    if (!checked) return emptyVerse();
    // The chapter is left alone, so the caller can tell a missing verse from a missing chapter.
    ref.verse = 0;
    return nullptr;
  }

  std::int16_t a = verseOffsets_[ref.verse - 1];
  std::int16_t b = verseOffsets_[ref.verse];
  // Each distance counts from the end of its entry.
  std::int64_t start = tableBlock_ + kTableCountBytes + kVerseEntryBytes * std::int64_t{ref.verse} + a;
  // The two entries lie 2 bytes apart, hence the addition: distances 4 and 7 give 7 - 4 + 2 = 5
  // token bytes.
  std::int64_t length = std::int64_t{b} - a + kVerseEntryBytes;
  // The upper limit leaves two bytes of the buffer for the end mark. A length of 0 is allowed and
  // gives an empty verse.
  if (length < 0 || length > static_cast<std::int64_t>(kMaxVerseTokens)) damaged();
  if (length > 0 && !readAt(start, buffer_, static_cast<std::size_t>(length))) damaged();

  // Every word token must be whole and name a word of the table.
  for (std::int64_t i = 0; i < length;) {
    if (buffer_[i] < kFirstWordByte) {
      ++i;
      continue;
    }
    if (i + 1 >= length) damaged();
    std::uint16_t value = loadBigU16(&buffer_[i]);
    // The readers pass this index to the word table unchecked. 0xC002 masks to 2, so the table
    // must hold at least three words.
    if (value != kVerseEnd && (value & kWordIndexMask) >= words_.count()) damaged();
    i += 2;
  }
  buffer_[length] = 0xFF;
  buffer_[length + 1] = 0xFF;
  return buffer_;
}

WordRecord* ScriptureText::nextWord(const std::uint8_t*& position, std::string& separators,
                                    int& caseCode) const {
  // The loop needs no length: the end mark's first byte, 0xFF, is not a separator and stops it.
  const std::uint8_t* p = position;
  while (*p < kFirstWordByte) separators.push_back(static_cast<char>(*p++));
  std::uint16_t value = loadBigU16(p);
  if (value == kVerseEnd) {
    // Stay on the end, so that asking again keeps giving the end.
    position = p;
    return nullptr;
  }
  // 0xC001 splits into case code 3 and word index 1. At the end of the verse caseCode keeps its
  // old value.
  caseCode = value >> kCaseCodeShift;
  position = p + 2;
  return words_.recordAt(value & kWordIndexMask);
}

std::uint32_t ScriptureText::nextWordNumber(const std::uint8_t*& position) const {
  const std::uint8_t* p = position;
  while (*p < kFirstWordByte) ++p;
  const std::uint16_t value = loadBigU16(p);
  if (value == kVerseEnd) {
    position = p;
    return kNoWordNumber;
  }
  position = p + 2;
  return value & kWordIndexMask;
}

void appendWordText(const WordRecord& record, int caseCode, std::string& output) {
  std::string_view text = record.view();
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (i == 0) {
      c = toLower(c);
      // The low bit is set in codes 1 and 3, the two that want a capital first. Lowering each
      // letter beforehand makes the result independent of the record's own case: "god" becomes
      // "GOD" for 1, "god" for 2 and "God" for 3.
      if (caseCode & 1) c = toUpper(c);
    } else if (c != '\'') {
      c = toLower(c);
      if (caseCode == 1) c = toUpper(c);
    }
    output.push_back(c);
  }
}

}  // namespace tolvar
