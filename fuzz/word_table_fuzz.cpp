// Fuzzes the concordance word table (core/word_table.h, core/concordance.h):
// the input is bible.ind, beside the book files of the small data set. The
// book file list and the vocabulary are loaded as at start-up, words are
// looked up, every word's occurrence list is loaded and walked, and the
// verses it names are read from the book files and turned back into words.
// Then the same bible.ind fills a table lazily (core/word_offsets.h), as
// the command-line search does: without a companion, with the companion made
// for it, and with one forged from the small data set's to pass the checks
// that do not read the entries; each lazy table must find what the whole
// table found.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/byte_order.h"
#include "core/concordance.h"
#include "core/os_file.h"
#include "core/scripture_text.h"
#include "core/word_offsets.h"
#include "fuzz/fuzz_support.h"
#include "search/occurrences.h"

using namespace tolvar;

namespace {

// Bounds on the work of one run: words walked, entries of each, verses read.
constexpr std::uint32_t kMaxWordsWalked = 512;
constexpr int kMaxEntriesWalked = 64;
constexpr int kMaxVersesRead = 8;
constexpr VerseRef kEverything{255, 255, 255};

// The probes that both kinds of table look up.
constexpr std::string_view kProbes[] = {"god", "", "a", "zzzzzz", "Jesus", "lord's"};

// A file's bytes handed to a lazy table, read through the file system in memory.
std::unique_ptr<FileBytes> wholeFile(const char* name) {
  const FileHandle handle = fileSystem().open(name, kOpenRead);
  if (handle == kNoFile) return nullptr;
  OpenFile file(handle);
  return loadWholeFile(handle, kMaxConcordanceBytes);
}

// companion made to pass the checks that do not read the entries of index.
std::vector<std::uint8_t> forged(std::vector<std::uint8_t> companion, const std::uint8_t* index,
                                 std::size_t size) {
  sealWordOffsets(companion, index, size);
  return companion;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::MemoryFileSystem files;
  files.copyFrom(fuzz::smallDataSet());
  std::vector<std::uint8_t> smallCompanion;
  (void)files.fileBytes(kWordOffsetsName, smallCompanion);
  files.addFile(kConcordanceName, std::string_view(reinterpret_cast<const char*>(data), size));
  const ScopedFileSystem scoped(files);
  const fuzz::FatalTrap trap;
  // What the whole table found for each probe, and its texts (empty when it
  // did not load); whether the run over it ended without a fatal error.
  std::vector<std::string> found;
  std::vector<std::string> texts;
  bool wholeRunEnded = false;
  try {
    Concordance concordance;
    concordance.startUp();
    WordTable& words = concordance.words();
    for (int book = 0; book <= words.bookCount() + 1; ++book) (void)words.bookFileName(book);
    for (std::string_view probe : kProbes) found.emplace_back(words.findNearest(probe)->view());
    (void)words.clampRecord(-1);
    (void)words.clampRecord(INT32_MAX);
    for (std::uint32_t i = 0; i < words.count(); ++i) texts.emplace_back(words.recordAt(i)->view());
    int versesRead = 0;
    for (std::uint32_t i = 0; i < words.count() && i < kMaxWordsWalked; ++i) {
      WordRecord* word = words.recordAt(i);
      if (words.indexOf(word) != i) fuzz::reportFault("a record's index is not its place");
      if (words.findNearest(word->view()) == nullptr) fuzz::reportFault("a word of the table finds nothing");
      (void)words.moveRecord(word, 7);
      rewind(words, *word);
      for (int step = 0; step < kMaxEntriesWalked && nextOccurrence(words, *word, kEverything); ++step) {
        if (versesRead < kMaxVersesRead) {
          ++versesRead;
          fuzz::readVerseWords(concordance.text(), word->cursor->verse, VerseCheck::checked);
        }
      }
      words.endCommand();
    }
    words.purge();
    wholeRunEnded = true;
  } catch (const fuzz::ProgramEnded&) {
  }

  std::vector<std::uint8_t> made;
  (void)makeWordOffsets(data, size, made);
  if (made.empty() != texts.empty())
    fuzz::reportFault("a companion is made exactly for what the table loads");
  // The forged companion may pass for the file's own with offsets that are
  // wrong: with it the table need only end well.
  const std::vector<std::uint8_t> companions[] = {{}, made, forged(smallCompanion, data, size)};
  for (const std::vector<std::uint8_t>& companion : companions) {
    const bool trusted = &companion != &companions[2];
    if (companion.empty()) {
      (void)files.remove(kWordOffsetsName);
    } else {
      files.addFile(kWordOffsetsName, companion);
    }
    try {
      Concordance lazy;
      WordTable& words = lazy.words();
      words.openLazily(wholeFile(kConcordanceName), wholeFile(kWordOffsetsName));
      // A table the whole load refused may still open lazily (the entries
      // it did not read were not checked); one it took must open alike.
      for (std::size_t k = 0; k < std::size(kProbes); ++k) {
        const std::string_view got = words.findNearest(kProbes[k])->view();
        if (trusted && !found.empty() && got != found[k])
          fuzz::reportFault("the lazy table finds another neighbour");
      }
      for (std::uint32_t i = 0; i < words.count() && i < kMaxWordsWalked; ++i) {
        WordRecord* word = words.recordAt(i);
        if (trusted && !texts.empty() && word->view() != texts[i])
          fuzz::reportFault("the lazy table has another text");
        if (words.indexOf(word) != i) fuzz::reportFault("a lazy record's index is not its place");
        if (words.findNearest(word->view()) == nullptr)
          fuzz::reportFault("a word of the lazy table finds nothing");
        rewind(words, *word);
        for (int step = 0; step < kMaxEntriesWalked && nextOccurrence(words, *word, kEverything); ++step) {
        }
        words.endCommand();
      }
      (void)words.clampRecord(INT32_MAX);
      words.purge();
    } catch (const fuzz::ProgramEnded&) {
      if (trusted && wholeRunEnded) fuzz::reportFault("the lazy table refuses what the whole table took");
    }
  }
  return 0;
}
