// Fuzzes the notes journal (userdb/store_journal.h) as the store finds it
// when it opens: beside a sound database of a few notes lies a tolvar.jnl
// made from the input. The first byte chooses how. Odd: the rest of the input
// is the journal as it stands. Even: the input describes one, and its
// checksums are made right, so that its records are put back: four 16-bit
// lengths of the files (0xFFFF: the file's real length), then records of a
// file byte (bit 7: spoil the checksum), a 16-bit offset, a length byte and
// that many bytes. Whatever the journal holds, opening must undo it or leave
// it, never crash or read outside the files, and a store that opens must
// have no journal left and pass its check, also after a change.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/byte_order.h"
#include "core/os_file.h"
#include "fuzz/fuzz_support.h"
#include "userdb/note_store.h"

using namespace tolvar;

namespace {

constexpr std::uint16_t kRealLength = 0xFFFF;
constexpr std::uint8_t kSpoiled = 0x80;
const char* const kNames[kJournalFiles] = {kVerseIndexName, kNoteIndexName, kSubjectIndexName, kNoteDataName};

// The database beside every journal, made once.
const fuzz::MemoryFileSystem& sample() {
  static fuzz::MemoryFileSystem files;
  static const bool made = [] {
    const ScopedFileSystem scoped(files);
    const fuzz::FatalTrap trap;
    NoteStore store;
    if (!store.openStore(".")) return false;
    for (int i = 0; i < 12; ++i) {
      const std::string subject = "Note " + std::to_string(i);
      (void)store.storeNote(subject,
                            std::string(static_cast<std::size_t>(40 * i), static_cast<char>('a' + i)));
      for (int v = 0; v < 1 + i % 3; ++v)
        (void)store.attachBySubject(VerseRef{43, 3, static_cast<std::uint8_t>(1 + (i + v) % 20)}, subject);
    }
    return true;
  }();
  (void)made;  // a sample that could not be made leaves no files: the journal then meets none
  return files;
}

std::vector<std::uint8_t> describedJournal(fuzz::FuzzInput& input, const fuzz::MemoryFileSystem& files) {
  std::vector<std::uint8_t> journal(kJournalHeaderSize, 0);
  for (std::size_t i = 0; i < sizeof kJournalMagic; ++i)
    journal[i] = static_cast<std::uint8_t>(kJournalMagic[i]);
  for (std::size_t i = 0; i < kJournalFiles; ++i) {
    std::uint32_t length = input.u16();
    if (length == kRealLength) {
      std::vector<std::uint8_t> bytes;
      length = files.fileBytes(kNames[i], bytes) ? static_cast<std::uint32_t>(bytes.size()) : 0;
    }
    storeU32(journal.data() + 8 + 4 * i, length);
  }
  const std::uint32_t headerSum = journalChecksum(journal.data(), 24);
  storeU32(journal.data() + 24, headerSum);
  while (!input.empty()) {
    const std::uint8_t file = input.byte();
    const std::uint16_t offset = input.u16();
    const std::string_view bytes = input.bytes(input.byte());
    std::vector<std::uint8_t> record(kJournalRecordHeaderSize + bytes.size() + 4);
    record[0] = static_cast<std::uint8_t>(file & ~kSpoiled);
    storeU32(record.data() + 1, offset);
    storeU32(record.data() + 5, static_cast<std::uint32_t>(bytes.size()));
    for (std::size_t i = 0; i < bytes.size(); ++i)
      record[kJournalRecordHeaderSize + i] = static_cast<std::uint8_t>(bytes[i]);
    const std::size_t body = kJournalRecordHeaderSize + bytes.size();
    std::uint32_t sum = journalChecksum(record.data(), body, headerSum);
    if (file & kSpoiled) sum ^= 1;
    storeU32(record.data() + body, sum);
    journal.insert(journal.end(), record.begin(), record.end());
  }
  return journal;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input(data, size);
  fuzz::MemoryFileSystem files;
  files.copyFrom(sample());
  const bool raw = (input.byte() & 1) != 0;
  if (raw) {
    files.addFile(kJournalName, input.rest());
  } else {
    files.addFile(kJournalName, describedJournal(input, files));
  }
  const ScopedFileSystem scoped(files);
  const fuzz::FatalTrap trap;
  NoteStore store;
  if (!store.openStore(".")) return 0;
  std::vector<std::uint8_t> left;
  if (files.fileBytes(kJournalName, left)) fuzz::reportFault("the store opened with the journal still there");
  for (const std::string& subject : store.subjects()) (void)store.versesOfNote(subject);
  if (store.storeNote("Note 0", "changed") == StoreResult::stored) {
    std::string file;
    std::string problem;
    if (!store.checkFiles(file, problem))
      fuzz::reportFault("the files fail their check after a change: " + file + ": " + problem);
  }
  store.closeStore();
  return 0;
}
