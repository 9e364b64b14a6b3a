// Fuzzes the notes database (userdb/note_store.h) through every operation of
// the store. The input holds the four files and then the operations: four
// 16-bit lengths (little-endian; 0xFFFF: the file is missing), the bytes of
// tolvar.idx, tolvar.sbx, tolvar.spx and tolvar.dat in that order, and a tail
// of operation bytes, each an operation and its arguments. The files live in
// memory. The store must take any files without crashing or reading outside
// them; and once it has opened them (which checks them), every change it
// makes must leave files that still pass the check, as long as it has not
// found damage and made itself unavailable.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/os_file.h"
#include "fuzz/fuzz_support.h"
#include "ui/screen.h"
#include "userdb/note_store.h"

using namespace tolvar;

namespace {

constexpr std::uint16_t kMissingFile = 0xFFFF;
// Operations of one run.
constexpr int kMaxOperations = 200;
// Subjects and verses most operations name, so that they meet each other's notes.
constexpr std::string_view kSubjects[] = {"Grace", "Faith", "Hope", "Love", "A", "Zz top"};
constexpr VerseRef kVerses[] = {{1, 1, 1},  {1, 1, 2},  {19, 1, 1}, {43, 1, 1},
                                {43, 1, 2}, {66, 1, 1}, {2, 1, 1},  {19, 119, 176}};
constexpr std::uint8_t kRawSubject = 0xC0;
constexpr std::uint8_t kRawVerse = 0xE0;

std::string subjectFrom(fuzz::FuzzInput& input) {
  const std::uint8_t b = input.byte();
  if (b < kRawSubject) return std::string(kSubjects[b % std::size(kSubjects)]);
  return std::string(input.bytes(b & 0x3F));
}

VerseRef verseFrom(fuzz::FuzzInput& input) {
  const std::uint8_t b = input.byte();
  if (b < kRawVerse) return kVerses[b % std::size(kVerses)];
  const std::uint8_t book = input.byte();
  const std::uint8_t chapter = input.byte();
  return VerseRef{book, chapter, input.byte()};
}

// A text of the length the input asks for: a byte below kLongText is the
// length, a larger one asks for a 16-bit length after it (up to the longest
// text the store takes, and beyond). The input's bytes as far as they go,
// then line ends and letters, so that long texts cost few input bytes.
constexpr std::uint8_t kLongText = 0xF0;
std::string textFrom(fuzz::FuzzInput& input) {
  const std::uint8_t first = input.byte();
  const std::size_t length = first < kLongText ? first : input.u16();
  std::string text(input.bytes(length & 0x3F));
  while (text.size() < length) text += text.size() % 40 == 38 ? "\r\n" : "x";
  text.resize(length);
  return text;
}

void expectSound(NoteStore& store, const char* after) {
  if (!store.available()) return;
  std::string file;
  std::string problem;
  if (!store.checkFiles(file, problem))
    fuzz::reportFault(std::string("the files fail their check after ") + after + ": " + file + ": " +
                      problem);
}

// Runs the operations of the input's tail on an open store.
void runOperations(NoteStore& store, fuzz::FuzzInput& input) {
  for (int done = 0; done < kMaxOperations && !input.empty() && store.available(); ++done) {
    const std::uint8_t operation = input.byte();
    switch (operation % 12) {
      case 0: {
        const std::string subject = subjectFrom(input);
        (void)store.storeNote(subject, textFrom(input));
        expectSound(store, "storeNote");
        break;
      }
      case 1: {
        const VerseRef verse = verseFrom(input);
        (void)store.attachBySubject(verse, subjectFrom(input));
        expectSound(store, "attachBySubject");
        break;
      }
      case 2: {
        const VerseRef verse = verseFrom(input);
        (void)store.detachVerse(verse, subjectFrom(input));
        expectSound(store, "detachVerse");
        break;
      }
      case 3: {
        std::string subject = subjectFrom(input);
        std::string text;
        std::string read;
        (void)store.readNote(store.findSubject(subject), &text, read);
        (void)store.loadNote(subject, text);
        break;
      }
      case 4: {
        const VerseRef verse = verseFrom(input);
        (void)store.countNotesAtVerse(verse);
        (void)store.notesAtVerse(verse);
        break;
      }
      case 5: {
        const std::string subject = subjectFrom(input);
        (void)store.countVersesOfNote(subject);
        (void)store.versesOfNote(subject);
        break;
      }
      case 6: {
        const std::vector<std::string> subjects = store.subjects();
        for (std::size_t i = 0; i < subjects.size() && i < 16; ++i) (void)store.versesOfNote(subjects[i]);
        break;
      }
      case 7: {
        std::string subject;
        (void)store.subjectAt(input.byte(), subject);
        break;
      }
      case 8: {
        std::string file;
        std::string problem;
        (void)store.checkFiles(file, problem);
        break;
      }
      case 9: {
        store.closeStore();
        if (!store.openStore(".", HeapAccess::readWrite)) return;
        break;
      }
      case 10: {
        // The reads the notes menu makes for a list: a count, then the list.
        (void)store.subjects();
        if (operation & 0x80) {
          const VerseRef verse = verseFrom(input);
          if (store.countNotesAtVerse(verse) > 0) (void)store.notesAtVerse(verse);
        } else {
          const std::string subject = subjectFrom(input);
          if (store.countVersesOfNote(subject) > 0) (void)store.versesOfNote(subject);
        }
        break;
      }
      default: {
        const VerseRef verse = verseFrom(input);
        (void)store.attachVerse(store.findSubject(subjectFrom(input)), verse);
        expectSound(store, "attachVerse");
        break;
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input(data, size);
  std::uint16_t lengths[4];
  for (std::uint16_t& length : lengths) length = input.u16();
  fuzz::MemoryFileSystem files;
  const char* const names[4] = {kVerseIndexName, kNoteIndexName, kSubjectIndexName, kNoteDataName};
  for (int i = 0; i < 4; ++i)
    if (lengths[i] != kMissingFile) files.addFile(names[i], input.bytes(lengths[i]));
  const ScopedFileSystem scoped(files);
  fuzz::KeyFeedDisplay display({}, {kKeyEsc});
  const fuzz::ToolkitScope toolkit(display);
  // After the toolkit's reset, which forgets the termination fallback.
  const fuzz::FatalTrap trap;
  initScreen();
  {
    NoteStore reader;
    if (reader.openStore(".", HeapAccess::readOnly)) {
      for (const std::string& subject : reader.subjects()) (void)reader.versesOfNote(subject);
    }
  }
  NoteStore store;
  if (!store.openStore(".", HeapAccess::readWrite)) return 0;
  runOperations(store, input);
  expectSound(store, "the operations");
  store.closeStore();
  return 0;
}
