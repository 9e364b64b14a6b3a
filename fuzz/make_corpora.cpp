// Makes the seed corpora of the fuzz targets from real files: the small data
// set and another one made by the builder, its book files, quick-key tables
// saved by the table itself, notes databases made through the note store
// (each with a tail of operations), the builder's verse text, terminal byte
// sequences, key sequences for the whole program, companions of bible.ind
// each damaged where one of its checks looks, documents for the editor and
// the page viewer that reach their line ends and limits, disk sets for the
// installer, palette files in every form, and, for the JSON exports that
// make-corpora.sh asks tolvar-index for, a data set with notes on disk.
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
#include "core/word_offsets.h"
#include "fuzz/fuzz_support.h"
#include "quickkeys/quick_key_table.h"
#include "tools/index/indexer.h"
#include "ui/keys.h"
#include "ui/palette.h"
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

// --- bible.ofs ------------------------------------------------------------------

// The word_offsets target's input: its options, the first record asked for
// and the step to the next, then the companion.
constexpr char kTinyIndex = 0x01;
constexpr char kSealed = 0x02;

std::string offsetsInput(char options, std::uint8_t first, std::uint8_t stride,
                         const std::vector<std::uint8_t>& companion) {
  return std::string{options, static_cast<char>(first), static_cast<char>(stride)} + asText(companion);
}

// The companion's own checksum written again over what comes before it.
std::vector<std::uint8_t> resummed(std::vector<std::uint8_t> companion) {
  const std::size_t summed = companion.size() - kWordOffsetsTrailer;
  const std::uint64_t sum = wordOffsetsChecksum(companion.data(), summed);
  storeU32(&companion[summed], static_cast<std::uint32_t>(sum));
  storeU32(&companion[summed + 4], static_cast<std::uint32_t>(sum >> 32));
  return companion;
}

std::uint32_t offsetAt(const std::vector<std::uint8_t>& companion, std::size_t k) {
  return loadU32(&companion[kWordOffsetsHeader + 4 * k]);
}

void setOffset(std::vector<std::uint8_t>& companion, std::size_t k, std::uint32_t value) {
  storeU32(&companion[kWordOffsetsHeader + 4 * k], value);
}

void wordOffsetsSeeds() {
  std::vector<std::uint8_t> index;
  std::vector<std::uint8_t> made;
  if (!fuzz::smallDataSet().fileBytes("bible.ind", index) ||
      !makeWordOffsets(index.data(), index.size(), made))
    std::exit(1);
  fuzz::MemoryFileSystem tinySet;
  if (!buildInMemory({"Gen 1:1 In God."}, tinySet)) std::exit(1);
  std::vector<std::uint8_t> tinyIndex;
  std::vector<std::uint8_t> tinyMade;
  if (!tinySet.fileBytes("bible.ind", tinyIndex) ||
      !makeWordOffsets(tinyIndex.data(), tinyIndex.size(), tinyMade))
    std::exit(1);
  const std::size_t words = loadU32(&made[16]);
  const std::uint32_t firstEntry = offsetAt(made, 0);
  const std::string target = "word_offsets";
  seed(target, "small-made", offsetsInput(0, 0, 0, made));
  seed(target, "small-made-backwards", offsetsInput(0, 0xFF, 0xFE, made));
  seed(target, "tiny-made", offsetsInput(kTinyIndex, 1, 0, tinyMade));
  seed(target, "empty", offsetsInput(0, 0, 0, {}));
  // The checks of the whole file, each reached by a companion that passes
  // those before it.
  seed(target, "cut-short", offsetsInput(0, 0, 0, {made.begin(), made.end() - 4}));
  seed(target, "of-another-index", offsetsInput(0, 0, 0, tinyMade));
  std::vector<std::uint8_t> bad = made;
  bad[3] = '2';
  seed(target, "wrong-magic", offsetsInput(kSealed, 0, 0, bad));
  bad = made;
  storeU32(&bad[4], static_cast<std::uint32_t>(index.size() + 1));
  seed(target, "wrong-index-size", offsetsInput(0, 0, 0, resummed(bad)));
  bad = made;
  storeU32(&bad[16], static_cast<std::uint32_t>(words + 1));
  seed(target, "wrong-word-count", offsetsInput(0, 0, 0, resummed(bad)));
  bad = made;
  bad.back() ^= 0x01;
  seed(target, "wrong-own-checksum", offsetsInput(0, 0, 0, bad));
  bad = made;
  bad[8] ^= 0x01;
  seed(target, "wrong-head-checksum", offsetsInput(0, 0, 0, resummed(bad)));
  bad = made;
  setOffset(bad, 0, firstEntry + 1);
  seed(target, "wrong-first-offset", offsetsInput(kSealed, 0, 0, bad));
  bad = made;
  setOffset(bad, words, static_cast<std::uint32_t>(index.size() + 1));
  seed(target, "end-past-the-file", offsetsInput(kSealed, 0, 0, bad));
  // The checks of one entry: past the file, a text length of 0 (the word
  // count's upper bytes), an end that is not the next offset.
  bad = made;
  setOffset(bad, 2, 0xFFFFFFF0u);
  seed(target, "entry-past-the-file", offsetsInput(kSealed, 2, 0, bad));
  bad = made;
  setOffset(bad, 4, firstEntry - 2);
  seed(target, "entry-of-no-length", offsetsInput(kSealed, 4, 0, bad));
  bad = made;
  setOffset(bad, 3, offsetAt(made, 3) + 2);
  seed(target, "entry-shifted", offsetsInput(kSealed, 3, 0, bad));
  // Entry 1 at entry 5's place passes its own check: asked for first, it is
  // made there, and entry 2 then shows the companion wrong; asked for after
  // entry 0, which shows it at once, it never is.
  bad = made;
  setOffset(bad, 1, offsetAt(made, 5));
  setOffset(bad, 2, offsetAt(made, 6));
  seed(target, "entry-moved-made-first", offsetsInput(kSealed, 1, 0, bad));
  seed(target, "entry-moved-found-first", offsetsInput(kSealed, 0, 0, bad));
}

// --- the editor's documents -----------------------------------------------------

// The editor_load target's input: the editor (0 the program's buffer, 1 the
// small one of -s, 2 a 1 KiB one, 3 the note editor) with the count of
// editing keys, the note buffer's room beyond the text, the keys (indexes
// into the target's table), the document.
std::string documentInput(int editor, std::uint8_t slack, std::string_view keys, std::string_view text) {
  std::string input{static_cast<char>(editor | static_cast<int>(keys.size()) << 2), static_cast<char>(slack)};
  return input + std::string(keys) + std::string(text);
}

std::string words(std::size_t length) {
  std::string text;
  while (text.size() < length) text += "abcdefg ";
  text.resize(length);
  return text;
}

void editorSeeds() {
  const std::string target = "editor_load";
  constexpr int kProgram = 0, kSmall = 1, kTiny = 2, kNote = 3;
  // 1 KiB less its reserve of 51 bytes, and the 10 KiB buffer's 9,728.
  constexpr std::size_t kTinyLimit = 1024 - 1024 / 20;
  constexpr std::size_t kSmallLimit = 10240 - 10240 / 20;
  seed(target, "empty", documentInput(kProgram, 0, "", ""));
  seed(target, "lf-lines", documentInput(kProgram, 0, "", "one\ntwo\n\nthree four\nfive\n"));
  seed(target, "crlf-lines", documentInput(kProgram, 0, "", "one\r\ntwo\r\n\r\nthree\r\n"));
  seed(target, "lone-cr", documentInput(kProgram, 0, "", "one\r\rtwo\rthree"));
  seed(target, "mixed-line-ends", documentInput(kProgram, 0, "", "a\r\nb\nc\rd\n\r"));
  seed(target, "empty-first-line", documentInput(kProgram, 0, "", "\nabc\ndef"));
  seed(target, "ctrl-z", documentInput(kProgram, 0, "", "abc\x1a\x1a\x1a"));
  seed(target, "ctrl-z-inside",
       documentInput(kProgram, 0, "",
                     "a\x1a"
                     "b\x1a"));
  seed(target, "zero-inside", documentInput(kProgram, 0, "", "abc\0hidden\r\nbytes\n"s));
  seed(target, "zero-inside-crlf", documentInput(kProgram, 0, "", "ab\r\ncd\0x\r\ny\r\n"s));
  seed(target, "zero-first", documentInput(kProgram, 0, "", "\0text after"s));
  seed(target, "tabs", documentInput(kProgram, 0, "", "a\tb\n\tc\td\t"));
  seed(target, "long-line", documentInput(kProgram, 0, "", std::string(200, 'a') + " " + words(300)));
  seed(target, "small-buffer-limit", documentInput(kSmall, 0, "", words(kSmallLimit)));
  seed(target, "small-buffer-over", documentInput(kSmall, 0, "", words(kSmallLimit + 1)));
  seed(target, "tiny-limit", documentInput(kTiny, 0, "", words(kTinyLimit)));
  seed(target, "tiny-over", documentInput(kTiny, 0, "", words(kTinyLimit + 1)));
  seed(target, "tiny-pairs-past-limit", documentInput(kTiny, 0, "", words(kTinyLimit - 1) + "\n"));
  seed(target, "tiny-pair-at-limit", documentInput(kTiny, 0, "", words(kTinyLimit - 2) + "\n"));
  seed(target, "tiny-tabs-without-room",
       documentInput(kTiny, 0, "", words(kTinyLimit - 8) + "\t\t\t\t\t\t\t\t"));
  // Right, End, Enter, typing, Backspace, Delete, word motions, Ctrl-T, Ctrl-Y, save.
  const std::string keys{0, 4, 14, 17, 18, 9, 8, 10, 11, 12, 13, 2, 6, 15};
  seed(target, "tiny-edited", documentInput(kTiny, 0, keys, "one two\nthree\n\nfour five six\r\n"));
  seed(target, "tiny-full-edited", documentInput(kTiny, 0, keys, words(kTinyLimit - 1)));
  seed(target, "note", documentInput(kNote, 40, "", "a note\r\non two lines\r\n"));
  seed(target, "note-lone-ends", documentInput(kNote, 8, "", "one\ntwo\rthree\n\n"));
  seed(target, "note-without-room", documentInput(kNote, 0, "", "one\ntwo\rthree"));
  seed(target, "note-zero", documentInput(kNote, 4, keys, "before\0after"s));
}

// --- the manual in the page viewer ----------------------------------------------

void viewerSeeds() {
  const std::string target = "page_viewer";
  seed(target, "empty", "");
  seed(target, "byte-order-mark", "\xEF\xBB\xBF");
  seed(target, "lines", "The manual\n\nFirst line\nSecond line\n");
  seed(target, "crlf-and-lone-cr", "one\r\ntwo\rthree\r\r\nfour");
  seed(target, "tabs", "a\tb\tc\n" + std::string(79, 'x') + "\ty\n" + std::string(76, 'x') + "\tz\n");
  seed(target, "wide-lines",
       std::string(80, 'w') + "\n" + std::string(81, 'v') + "\n" + std::string(250, 'u'));
  seed(target, "utf8",
       "\xEF\xBB\xBF\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97 caf\xC3\xA9 \xF0\x9F\x98\x80 \xCE\xA9\n");
  seed(target, "broken-utf8", "\xC3\n\xE2\x82\n\xC0\xAF\n\xED\xA0\x80\n\xF4\x90\x80\x80\n\xFF\xFE\n\x80\n");
  seed(target, "pc-characters", "\xB0\xB1\xB2\xDB\xC9\xCD\xBB\n\x01\x02\x1B[31m\x7F\n");
  seed(target, "zero-bytes", "a\0b\n\0\0\n"s);
  std::string many;
  for (int line = 1; line <= 100; ++line) many += "line " + std::to_string(line) + "\n";
  seed(target, "many-lines", many);
  std::string wrapped;
  for (int line = 1; line <= 30; ++line)
    wrapped += std::string(static_cast<std::size_t>(line) * 17, 'a' + line % 26) + "\n";
  seed(target, "many-rows", wrapped);
}

// --- the installer's disk set -----------------------------------------------------

// The disk_set target's input (see disk_set_fuzz.cpp): the options, the
// read limit, the read, write and close that fail, the program that cannot
// start, then place and length of each of the set's fourteen files, what is
// typed at the prompts and the keys at the disk prompts.
struct DiskSet {
  std::uint8_t options = 0;  // disks - 1, typed destination 0x04, typed source 0x08, space 0x30, folder 0x40
  std::uint8_t readLimit = 0, failRead = 0, failWrite = 0, failClose = 0;
  std::uint8_t notStarting = 0xFF;
  std::uint8_t places[14] = {};
  std::uint16_t lengths[14] = {100, 2000, 3000, 500, 700, 13, 13, 30000, 30001, 1, 900, 800, 700, 600};
  std::string destination;  // typed when the option says so
  std::string source;
  std::string keys;
};

std::string diskSetInput(const DiskSet& set) {
  std::string input{static_cast<char>(set.options),   static_cast<char>(set.readLimit),
                    static_cast<char>(set.failRead),  static_cast<char>(set.failWrite),
                    static_cast<char>(set.failClose), static_cast<char>(set.notStarting)};
  for (int i = 0; i < 14; ++i) {
    input += static_cast<char>(set.places[i]);
    input += static_cast<char>(set.lengths[i] & 0xFF);
    input += static_cast<char>(set.lengths[i] >> 8);
  }
  if ((set.options & 0x04) != 0) input += static_cast<char>(set.destination.size()) + set.destination;
  if ((set.options & 0x08) != 0) input += static_cast<char>(set.source.size()) + set.source;
  return input + set.keys;
}

void diskSetSeeds() {
  const std::string target = "disk_set";
  DiskSet one;
  seed(target, "one-disk", diskSetInput(one));
  // Three disks as make-disk-set.sh makes them: the first disk's files and
  // bible.ex1, then bible.ex2, then the rest.
  DiskSet three = one;
  three.options = 2;
  three.places[8] = 1;
  for (int i = 9; i < 14; ++i) three.places[i] = 2;
  three.keys = "23";
  seed(target, "three-disks", diskSetInput(three));
  DiskSet wrong = three;
  wrong.keys = "1x23";
  seed(target, "three-disks-wrong-disk", diskSetInput(wrong));
  DiskSet quit = three;
  quit.keys = "\x1b";
  seed(target, "three-disks-escape", diskSetInput(quit));
  DiskSet twice = three;
  twice.places[8] = 0x80;  // bible.ex2 on the first disk and on the second
  twice.keys = "3";
  seed(target, "part-on-two-disks", diskSetInput(twice));
  DiskSet shortReads = one;
  shortReads.readLimit = 1;
  seed(target, "short-reads", diskSetInput(shortReads));
  DiskSet failing = one;
  failing.failRead = 3;
  seed(target, "read-fails", diskSetInput(failing));
  failing = one;
  failing.failWrite = 9;
  seed(target, "write-fails", diskSetInput(failing));
  failing = one;
  failing.failClose = 4;
  seed(target, "close-fails", diskSetInput(failing));
  failing = one;
  failing.failClose = 21;  // bible.exe's own: after two for each copy and each part
  seed(target, "joined-close-fails", diskSetInput(failing));
  failing = one;
  failing.notStarting = 1;
  seed(target, "program-cannot-start", diskSetInput(failing));
  failing = one;
  failing.places[3] = 1;  // tolvar.qck on no disk
  seed(target, "first-disk-file-missing", diskSetInput(failing));
  for (const auto& [space, name] : {std::pair{0x10, "too-little-space"}, std::pair{0x20, "unknown-space"},
                                    std::pair{0x30, "just-enough-space"}, std::pair{0x40, "folder-fails"}}) {
    DiskSet spaced = one;
    spaced.options = static_cast<std::uint8_t>(space);
    seed(target, name, diskSetInput(spaced));
  }
  for (const auto& [typed, name] :
       {std::pair{"/opt/tolvar", "typed-linux-path"}, std::pair{"d:\\apps\\bv ", "typed-drive-d"},
        std::pair{"q:\\x", "typed-unmapped-drive"}, std::pair{"~nosuchuser0/x", "typed-unknown-user"},
        std::pair{"a:\\", "typed-the-drive"}, std::pair{"tolvar", "typed-relative"}}) {
    DiskSet typedSet = one;
    typedSet.options = 0x04;
    typedSet.destination = typed;
    seed(target, name, diskSetInput(typedSet));
  }
  DiskSet typedSource = one;
  typedSource.options = 0x08;
  typedSource.source = "b:";
  seed(target, "typed-source", diskSetInput(typedSource));
}

// --- palettes ---------------------------------------------------------------------

// The palette target's input: how colours.pal and mono.pal are there (two
// bits each: a file, missing, a folder, not named), whether the displays
// read them as an installed pair, then the file's bytes.
void paletteSeeds() {
  const std::string target = "palette";
  constexpr int kMissing = 1, kFolder = 2, kUnnamed = 3, kPair = 0x10;
  const auto& colours = builtInPalette(false);
  const auto& mono = builtInPalette(true);
  const std::string colourBytes(colours.begin(), colours.end());
  const std::string monoBytes(mono.begin(), mono.end());
  auto input = [](int options, std::string_view bytes) {
    return static_cast<char>(options) + std::string(bytes);
  };
  seed(target, "short", input(0, "\x1f\x1f\x4f"));
  seed(target, "empty", input(0, ""));
  seed(target, "one-entry", input(0, "\x70"));
  seed(target, "one-entry-short", input(0, colourBytes.substr(0, kPaletteSize - 1)));
  seed(target, "one-byte-over", input(0, colourBytes + "\x4f"));
  seed(target, "long", input(0, colourBytes + monoBytes + colourBytes));
  seed(target, "blink-and-black", input(0, "\x80\xff\x00\x8f\xf0\x07\x70\x88\x08\x77\x00\xff\x80"s));
  seed(target, "missing", input(kMissing, ""));
  seed(target, "folder", input(kFolder, ""));
  seed(target, "not-named", input(kUnnamed, ""));
  seed(target, "installed-pair", input(kPair, monoBytes));
  seed(target, "installed-mono-missing", input(kPair | kMissing << 2, colourBytes));
  seed(target, "installed-mono-folder", input(kPair | kFolder << 2, colourBytes));
  seed(target, "installed-mono-not-named", input(kPair | kUnnamed << 2, colourBytes));
  seed(target, "installed-colour-missing", input(kPair | kMissing, monoBytes));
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
  wordOffsetsSeeds();
  editorSeeds();
  viewerSeeds();
  diskSetSeeds();
  paletteSeeds();
  return 0;
}
