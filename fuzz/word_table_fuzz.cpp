// Fuzzes the concordance word table (core/word_table.h, core/concordance.h):
// the input is bible.ind, beside the book files of the small data set. The
// book file list and the vocabulary are loaded as at start-up, words are
// looked up, every word's occurrence list is loaded and walked, and the
// verses it names are read from the book files and turned back into words.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/concordance.h"
#include "core/os_file.h"
#include "core/scripture_text.h"
#include "fuzz/fuzz_support.h"
#include "search/occurrences.h"

using namespace tolvar;

namespace {

// Bounds on the work of one run: words walked, entries of each, verses read.
constexpr std::uint32_t kMaxWordsWalked = 512;
constexpr int kMaxEntriesWalked = 64;
constexpr int kMaxVersesRead = 8;
constexpr VerseRef kEverything{255, 255, 255};

void readBack(ScriptureText& text, const VerseRef& verse) {
  VerseRef ref = verse;
  const std::uint8_t* tokens = text.readVerse(ref, VerseCheck::checked);
  if (tokens == nullptr) return;
  std::string separators;
  int caseCode = 0;
  std::string words;
  while (const WordRecord* word = text.nextWord(tokens, separators, caseCode))
    appendWordText(*word, caseCode, words);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::MemoryFileSystem files;
  files.copyFrom(fuzz::smallDataSet());
  files.addFile(kConcordanceName, std::string_view(reinterpret_cast<const char*>(data), size));
  const ScopedFileSystem scoped(files);
  const fuzz::FatalTrap trap;
  try {
    Concordance concordance;
    concordance.startUp();
    WordTable& words = concordance.words();
    for (int book = 0; book <= words.bookCount() + 1; ++book) (void)words.bookFileName(book);
    for (std::string_view probe : {"god", "", "a", "zzzzzz", "Jesus", "lord's"})
      (void)words.findNearest(probe);
    (void)words.clampRecord(-1);
    (void)words.clampRecord(INT32_MAX);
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
          readBack(concordance.text(), word->cursor->verse);
        }
      }
      words.endCommand();
    }
    words.purge();
  } catch (const fuzz::ProgramEnded&) {
  }
  return 0;
}
