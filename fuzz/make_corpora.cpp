// Makes the seed corpora of the fuzz targets from real files: the small data
// set and another one made by the builder, its book files, quick-key tables
// saved by the table itself, notes databases made through the note store
// (each with a tail of operations), the builder's verse text, terminal byte
// sequences, key sequences for the whole program, and, for the JSON exports
// that make-corpora.sh asks tolvar-index for, a data set with notes on disk.
//
//   fuzz-make-corpora OUT WORK
//
// writes OUT/<target>/<name> and the notes folders WORK/notes-1, WORK/notes-2.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/byte_order.h"
#include "core/os_file.h"
#include "fuzz/fuzz_support.h"
#include "quickkeys/quick_key_table.h"
#include "tools/index/indexer.h"
#include "ui/keys.h"
#include "userdb/note_store.h"

using namespace tolvar;
using namespace std::string_literals;

namespace {

namespace stdfs = std::filesystem;

std::string gOut;

void seed(const std::string& target, const std::string& name, std::string_view bytes) {
  const stdfs::path folder = stdfs::path(gOut) / target;
  stdfs::create_directories(folder);
  fuzz::writeRealFile((folder / name).string(), bytes);
}

std::string asText(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

std::string joined(const std::vector<std::string>& lines, std::string_view end) {
  std::string text;
  for (const std::string& line : lines) text += line + std::string(end);
  return text;
}

// The data set of lines in memory; false when the builder refuses them.
bool buildInMemory(const std::vector<std::string>& lines, fuzz::MemoryFileSystem& files) {
  const ScopedFileSystem scoped(files);
  std::string error;
  if (buildIndexFromLines(lines, ".", error)) return true;
  std::fprintf(stderr, "fuzz-make-corpora: the builder refused the lines: %s\n", error.c_str());
  return false;
}

void dataSetSeeds() {
  const std::vector<std::string> tiny = {"Gen 1:1 In God."};
  fuzz::MemoryFileSystem tinySet;
  if (!buildInMemory(tiny, tinySet)) std::exit(1);
  std::vector<std::uint8_t> bytes;
  const fuzz::MemoryFileSystem& small = fuzz::smallDataSet();
  if (small.fileBytes("bible.ind", bytes)) seed("word_table", "small-bible.ind", asText(bytes));
  if (tinySet.fileBytes("bible.ind", bytes)) seed("word_table", "tiny-bible.ind", asText(bytes));
  for (int book : {1, 2, 19, 43, 66}) {
    if (!small.fileBytes(bookFileNameFor(book), bytes)) continue;
    std::string input(1, static_cast<char>(book - 1));
    seed("scripture_text", "book-" + std::to_string(book), input + asText(bytes));
  }
  seed("index_input", "small.txt", joined(fuzz::smallVerseLines(), "\n"));
  seed("index_input", "small-crlf.txt", "\xEF\xBB\xBF" + joined(fuzz::smallVerseLines(), "\r\n"));
  seed("index_input", "tiny.txt", "Gen 1:1 In God.\n");
  seed("index_input", "words.txt",
       "Gen 1:1 loving-kindness, the LORD's sons' sin-- and\tthem.\nRev 22:21 Amen; (1, 2: 3?)\n");
}

void quickKeySeeds() {
  fuzz::MemoryFileSystem files;
  const ScopedFileSystem scoped(files);
  QuickKeyTable table;
  seed("quick_keys", "missing", "");
  table.record(4).count = 2;
  table.record(4).keys[0] = keyFromCharacter('A');
  table.record(4).keys[1] = keyFromCharacter('B');
  auto bytes = table.toBytes();
  seed("quick_keys", "f5-ab", std::string(bytes.begin(), bytes.end()));
  const std::string typed = "fgod\r";
  for (int k = 1; k < kQuickKeyRecords; ++k) {
    QuickKeyRecord& record = table.record(k);
    record.count = static_cast<std::uint16_t>(typed.size());
    for (std::size_t i = 0; i < typed.size(); ++i)
      record.keys[i] = keyFromCharacter(static_cast<std::uint8_t>(typed[i]));
  }
  table.record(9).keys[4] = kKeyAltEquals;
  table.record(8).keys[0] = kKeyF3;
  if (!table.save(kMainQuickKeyFile)) std::exit(1);
  bytes = table.toBytes();
  seed("quick_keys", "all-records", std::string(bytes.begin(), bytes.end()));
  seed("quick_keys", "short", std::string(bytes.begin(), bytes.begin() + 30));
}

// The note store's input: the four files with their lengths, then the tail.
std::string storeInput(fuzz::MemoryFileSystem& files, std::string_view operations) {
  std::string lengths;
  std::string contents;
  for (const char* name : {kVerseIndexName, kNoteIndexName, kSubjectIndexName, kNoteDataName}) {
    std::vector<std::uint8_t> bytes;
    std::uint8_t length[2];
    if (!files.fileBytes(name, bytes)) {
      storeU16(length, 0xFFFF);
    } else {
      storeU16(length, static_cast<std::uint16_t>(bytes.size()));
      contents += asText(bytes);
    }
    lengths.append(reinterpret_cast<const char*>(length), 2);
  }
  return lengths + contents + std::string(operations);
}

// Notes made through the store in the folder of the installed file system.
void fillNotes(const std::string& folder, int notes) {
  NoteStore store;
  if (!store.openStore(folder)) std::exit(1);
  const char* subjects[] = {"Grace", "Faith", "Hope", "Love"};
  const VerseRef verses[] = {{1, 1, 1}, {43, 1, 1}, {19, 2, 1}, {66, 1, 1}};
  for (int i = 0; i < notes; ++i) {
    const std::string text = std::string("Line one of ") + subjects[i % 4] + "\r\nand a second line\r\n";
    if (store.storeNote(subjects[i % 4], text) != StoreResult::stored) std::exit(1);
    for (int v = 0; v <= i % 4; ++v) (void)store.attachBySubject(verses[v], subjects[i % 4]);
  }
  store.closeStore();
}

void noteStoreSeeds() {
  // Every operation once: store, attach, detach, find, the counts and lists,
  // the subjects, a check, a reopen, the pick lists and attachVerse.
  const std::string operations =
      "\x00\x01\x05"
      "Ab\r\nc"                                       // store Faith, 5 bytes
      "\x01\x03\x01\x01\x00\x01\x02\x03\x01"          // attach twice, detach
      "\x03\x01\x04\x00\x05\x01\x06\x07\x00\x08\x09"  // read, counts, subjects, check, reopen
      "\x0A\x01\x0B\x04\x01"                          // pick lists, attachVerse
      "\x00\x02\xF0\xFF\x3F"s;                        // store Hope, 16383 bytes
  {
    fuzz::MemoryFileSystem none;
    seed("note_store", "missing-files", storeInput(none, operations));
  }
  for (int notes : {0, 3}) {
    fuzz::MemoryFileSystem files;
    const ScopedFileSystem scoped(files);
    fillNotes(".", notes);
    seed("note_store", "notes-" + std::to_string(notes), storeInput(files, operations));
    seed("note_store", "notes-" + std::to_string(notes) + "-no-operations", storeInput(files, ""));
  }
}

// Folders on disk with the small data set and notes, for the exports.
void exportFolders(const std::string& work) {
  for (int n : {1, 2}) {
    const std::string folder = work + "/notes-" + std::to_string(n);
    stdfs::remove_all(folder);
    std::string error;
    if (!buildIndexFromLines(fuzz::smallVerseLines(), folder, error)) {
      std::fprintf(stderr, "fuzz-make-corpora: %s\n", error.c_str());
      std::exit(1);
    }
    fillNotes(folder, n == 1 ? 1 : 4);
  }
  seed("notes_import", "empty.json", "[]\n");
  seed("notes_import", "typed-reference.json",
       R"([{"subject": "Light", "verses": ["Gen 1:3", "Jn 1:1"], "text": "Let there be light\n"}])"
       "\n");
}

void keySeeds() {
  seed("key_decoder", "arrows", ("\x00\x03\x1b[A\x05\x03\x1bOB\x05\x04\x1b[5~"s));
  seed("key_decoder", "function-keys", ("\x00\x03\x1bOP\x00\x05\x1b[15~\x00\x07\x1b[1;5A"s));
  seed("key_decoder", "mouse", ("\x00\x0b\x1b[<0;10;5M\x00\x06\x1b[M !!"s));
  seed("key_decoder", "lone-esc-and-alt", ("\x00\x01\x1b\xb0\x00\x00\x02\x1bx\x00\x02\xc3\xa9"s));
  // The whole program: an options byte, then keys (see shell_fuzz.cpp:
  // 0x7F is F1, 0x80 F2, 0x93 Down, 0x9F Alt-=, 0xA1 Alt-Q).
  seed("shell", "find-and-search",
       ("\x00"
        "fgod\rsnnp\x1by"s));
  seed("shell", "reference-and-browse", ("\x00mrfJoh 1:2\r\x93\x93\x95\x1by"s));
  seed("shell", "note",
       ("\x00"
        "dcGrace\rA note on grace\x1b"
        "dnv\x1b\x1b\x1by"s));
  seed("shell", "combined-search",
       ("\x00"
        "cagqo#the earth\ros\x1b\x1by"s));
  seed("shell", "editor",
       ("\x02"
        "eletter\ryHello world\r\x1b\x1by"s));
  seed("shell", "help-and-quick-keys",
       ("\x01h\x93\r\x1b\x9f\x80"
        "fgod\r\x9f\x80\xa1"s));
  seed("shell", "output-to-file", ("\x00ovf\r\x1b\x1bob\x1b\x1by"s));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: fuzz-make-corpora OUT WORK\n");
    return 2;
  }
  gOut = argv[1];
  const fuzz::FatalTrap trap;
  dataSetSeeds();
  quickKeySeeds();
  noteStoreSeeds();
  exportFolders(argv[2]);
  keySeeds();
  seed("help_file", "one-topic",
       ("\x01\x01\x14\x39\x14\x02Hi\x06\x00"
        "ab\xff\x05"
        "cd"s));
  seed("palette", "short", ("\x1f\x1f\x4f"s));
  return 0;
}
